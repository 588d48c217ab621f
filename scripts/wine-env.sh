# Wine's environment, set here only: one Wine prefix for the project, kept quiet, with one
# persistent wineserver so that each program starts in well under a second. Sourced by the
# scripts that run Windows programs and by cmake/wine-run.sh, which runs each one.
export WINEPREFIX="${WINEPREFIX:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# Wine's background services start with the first program and keep its output open;
# starting them here, away from any test's output, keeps a test runner from waiting on them.
wine_start() {
  mkdir -p "$WINEPREFIX"
  wineserver -p
  wineboot -i >/dev/null 2>&1 </dev/null || true
}

wine_stop() {
  wineserver -k 2>/dev/null || true
}
