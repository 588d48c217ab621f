#!/usr/bin/env bash
# Builds the release trees and packs one archive per target in the loaders' layout:
#   dist/<package>-<version>-windows-x86.zip and dist/<package>-<version>-linux-x86.tar.gz
# (32-bit, as the engine's servers are; the x86_64 Linux tree is for development only).
# Each holds files only, no folder entries: extracted into a game directory it adds files
# and changes no folder's owner or mode. The tarball's files are owned by 0:0 with plain
# modes; the zip's text files have Windows line ends.
# Names and versions come from packaging/metadata.env; the .vdf files and the install text
# are generated from packaging/*.in. Each archive is then extracted again: its libraries'
# import and export tables are read, and the testbed of the same target loads both
# plugins from the paths the .vdf files name, before the archive counts as made.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
source packaging/metadata.env
source scripts/wine-env.sh

bash scripts/install-deps.sh zip unzip

# generate TEMPLATE OUTPUT KEY=VALUE...: replaces each @KEY@ of the template.
generate() {
  local template="$1" output="$2"
  shift 2
  local text
  text=$(<"$template")
  for pair in "$@"; do
    text=${text//@${pair%%=*}@/${pair#*=}}
  done
  if [[ "$text" == *@[A-Z_]*@* ]]; then
    echo "dist: $template has a placeholder no value was given for" >&2
    exit 1
  fi
  printf '%s\n' "$text" >"$output"
}

# build TREE: the whole release tree, so that every target of it keeps building optimised;
# what goes into an archive, and the testbed and flood that check it, come from it.
build() {
  bash scripts/build.sh "$1"
}

# stage TREE PLATFORM SUFFIX QUENCHLINE_FILE ENGINE_NOTE EXTRACT_NOTE SETTINGS_NOTE UPGRADE_NOTE:
# lays out dist/stage-PLATFORM. SUFFIX ends each module's file name; QUENCHLINE_FILE is the
# server plugin's "file" key. mirewatch's "file" key has no extension on every platform:
# Metamod:Source adds the suffix itself. The notes are the install text's platform parts.
stage() {
  local tree="$1" platform="$2" suffix="$3" quenchline_file="$4" engine_note="$5" extract_note="$6"
  local settings_note="$7" upgrade_note="$8"
  local dir="dist/stage-$platform"
  rm -rf "$dir"
  mkdir -p "$dir/addons/metamod" "$dir/addons/$MIREWATCH_ALIAS/bin" "$dir/$QUENCHLINE_LOG_DIR"
  local values=(
    "PACKAGE_NAME=$PACKAGE_NAME" "PACKAGE_VERSION=$PACKAGE_VERSION" "PLATFORM=$platform"
    "QUENCHLINE_LIBRARY=$QUENCHLINE_LIBRARY" "QUENCHLINE_VERSION=$QUENCHLINE_VERSION"
    "QUENCHLINE_BINARY=$QUENCHLINE_LIBRARY$suffix" "QUENCHLINE_FILE=$quenchline_file"
    "QUENCHLINE_LOG_DIR=$QUENCHLINE_LOG_DIR"
    "MIREWATCH_ALIAS=$MIREWATCH_ALIAS" "MIREWATCH_LIBRARY=$MIREWATCH_LIBRARY" "MIREWATCH_VERSION=$MIREWATCH_VERSION"
    "MIREWATCH_BINARY=$MIREWATCH_LIBRARY$suffix" "MIREWATCH_FILE=addons/$MIREWATCH_ALIAS/bin/$MIREWATCH_LIBRARY"
    "MIREWATCH_SUFFIX=$suffix"
    "ENGINE_LIBRARIES_NOTE=$engine_note" "EXTRACT_NOTE=$extract_note" "SETTINGS_NOTE=$settings_note"
    "UPGRADE_NOTE=$upgrade_note")
  cp "build/$tree/bin/$QUENCHLINE_LIBRARY$suffix" "$dir/addons/"
  cp "build/$tree/bin/$MIREWATCH_LIBRARY$suffix" "$dir/addons/$MIREWATCH_ALIAS/bin/"
  generate packaging/quenchline.vdf.in "$dir/addons/$QUENCHLINE_LIBRARY.vdf" "${values[@]}"
  generate packaging/mirewatch.vdf.in "$dir/addons/metamod/$MIREWATCH_ALIAS.vdf" "${values[@]}"
  generate packaging/qln-folder.txt.in "$dir/$QUENCHLINE_LOG_DIR/README.txt" "${values[@]}"
  generate packaging/INSTALL.txt.in "$dir/INSTALL.txt" "${values[@]}"
}

# to_crlf DIR: gives the text files under DIR (.txt, .vdf) Windows line ends.
to_crlf() {
  find "$1" -type f \( -name '*.txt' -o -name '*.vdf' \) -exec sed -i 's/\r*$/\r/' {} +
}

# check_crlf ZIP: every line of every text file in the zip ends with CR LF.
check_crlf() {
  local file
  while IFS= read -r file; do
    if unzip -p "$1" "$file" | grep -qE $'(^|[^\r])$'; then
      echo "dist: $file in $1 has lines without Windows line ends" >&2
      exit 1
    fi
  done < <(unzip -Z1 "$1" | grep -E '\.(txt|vdf)$')
}

# check_tar_entries TARBALL: the tarball holds INSTALL.txt and files under addons/ only, each
# a plain file owned by 0:0 with mode 0644 or 0755.
check_tar_entries() {
  local wrong
  wrong=$(tar -tvzf "$1" | awk '{print $1, $2, $NF}' |
    grep -vE '^-rw[-x]r-[-x]r-[-x] 0/0 (INSTALL\.txt|addons/[^ ]+[^/])$' || true)
  if [[ -n "$wrong" ]]; then
    echo "dist: $1 holds entries other than INSTALL.txt and addons/... files of 0:0 with plain modes:" >&2
    echo "$wrong" >&2
    exit 1
  fi
}

# vdf_file VDF: the "file" key of a .vdf file.
vdf_file() {
  sed -n 's/^[[:space:]]*"file"[[:space:]]*"\(.*\)"[[:space:]]*$/\1/p' "$1"
}

# await_line LOG LINE: waits (at most ten seconds) until the testbed's log holds LINE.
await_line() {
  for _ in $(seq 200); do
    tr -d '\r' <"$1" | grep -qx -- "$2" && return 0
    sleep 0.05
  done
  return 1
}

# check_archive ARCHIVE EXTRACT CHECK_TABLES TESTBED [RUNNER...]: extracts the archive into a
# fresh game directory that, with the addons folder already in it, belongs to the server's
# user (nobody, where this runs as root) with mode 0775: both must keep their owner and
# mode. Then it runs CHECK_TABLES GAME_DIR on the libraries. Then the testbed
# loads both plugins from the paths the .vdf files name (it applies Metamod:Source's rule
# for a name without an extension) and gets five empty datagrams twice: quenchline must
# swallow the first five, and mirewatch_mm count the second five once qln_enable is 0.
check_archive() {
  local archive="$1" extract="$2" check_tables="$3" testbed="$4"
  shift 4
  local game
  game=$(mktemp -d)
  mkdir "$game/addons"
  chmod 0775 "$game" "$game/addons"
  if ! chown 65534:65534 "$game" "$game/addons" 2>/dev/null; then
    echo "dist: cannot give a folder another owner here (not root): only the modes of the extraction are checked"
  fi
  local before after
  before=$(stat -c '%n %u:%g %a' "$game" "$game/addons")
  (cd "$game" && $extract "$root/$archive")
  after=$(stat -c '%n %u:%g %a' "$game" "$game/addons")
  if [[ "$after" != "$before" ]]; then
    rm -rf "$game"
    printf 'dist: extracting %s changed the game directory:\n  before: %s\n  after:  %s\n' "$archive" \
      "$(echo $before)" "$(echo $after)" >&2
    exit 1
  fi
  if ! "$check_tables" "$game"; then
    rm -rf "$game"
    echo "dist: the libraries in $archive are not what the server expects" >&2
    exit 1
  fi
  local quenchline_file mirewatch_file log="$game.log"
  quenchline_file=$(vdf_file "$game/addons/$QUENCHLINE_LIBRARY.vdf")
  mirewatch_file=$(vdf_file "$game/addons/metamod/$MIREWATCH_ALIAS.vdf")
  "$@" "$root/$testbed" -game "$game" -port 0 \
    +plugin_load "$quenchline_file" +meta load "$mirewatch_file" +plugin_print +meta list \
    +echo first-flood +wait 5000 +qln_status +qln_enable 0 +echo second-flood +wait 5000 +mire_status \
    +quit </dev/null >"$log" 2>&1 &
  local testbed_pid=$! port
  flood_once() { "$flood" --port "$port" --first 127.1.0.1 --count 5 --quiet >/dev/null; }
  if await_line "$log" first-flood; then
    port=$(tr -d '\r' <"$log" | sed -n 's/.*listening on UDP 127\.0\.0\.1:\([0-9]*\).*/\1/p')
    flood_once && await_line "$log" second-flood && flood_once
  fi
  wait "$testbed_pid" || true
  local output
  output=$(tr -d '\r' <"$log")
  rm -rf "$game" "$log"
  if ! grep -q '^0: "Quenchline, ' <<<"$output" || ! grep -q '^\[01\] Mirewatch ' <<<"$output" ||
    ! grep -qx 'Blocked 5 packets total.' <<<"$output" || ! grep -qx "$(printf ' 127.1.0.1\t|\t5')" <<<"$output"; then
    echo "dist: the testbed could not load and run both plugins from $archive:" >&2
    echo "$output" >&2
    exit 1
  fi
}

# The Linux server plugin's "file" key names the library with its extension, so that it
# loads whether the engine's loader uses the name as given or adds a suffix only to a name
# without one; the file must be there under exactly that name.
check_linux_tables() {
  local game="$1" quenchline_file
  quenchline_file=$(vdf_file "$game/addons/$QUENCHLINE_LIBRARY.vdf")
  [[ -f "$game/$quenchline_file" ]] || { echo "dist: no file $quenchline_file as quenchline's .vdf names it" >&2; return 1; }
  bash tests/elf_tables/check_elf_tables.sh "$game/$quenchline_file" ELF32 tier0_i486.so CreateInterface &&
    bash tests/elf_tables/check_elf_tables.sh "$game/addons/$MIREWATCH_ALIAS/bin/${MIREWATCH_LIBRARY}_i486.so" ELF32 \
      "tier0_i486.so vstdlib_i486.so" CreateInterface
}

check_windows_tables() {
  local game="$1" objdump=i686-w64-mingw32-objdump xp_imports=tests/dll_tables/windows_xp_imports.txt
  bash tests/dll_tables/check_dll_tables.sh "$objdump" "$game/addons/$QUENCHLINE_LIBRARY.dll" tier0.dll CreateInterface \
    "$xp_imports" &&
    bash tests/dll_tables/check_dll_tables.sh "$objdump" "$game/addons/$MIREWATCH_ALIAS/bin/$MIREWATCH_LIBRARY.dll" \
      "tier0.dll vstdlib.dll" CreateInterface "$xp_imports"
}

name="$PACKAGE_NAME-$PACKAGE_VERSION"
mkdir -p dist

echo "=== release-linux-i686"
build release-linux-i686
# What the modules need of the system besides the engine's libraries: the system libraries
# they name (tests/elf_tables holds their C library symbols to the floor).
modules=("build/release-linux-i686/bin/${QUENCHLINE_LIBRARY}_i486.so" "build/release-linux-i686/bin/${MIREWATCH_LIBRARY}_i486.so")
system_libraries=$(readelf -d "${modules[@]}" | sed -n 's/.*(NEEDED).*\[\(lib.*\.so\.[0-9]*\)\]/\1/p' | sort -u | paste -sd ',' | sed 's/,/, /g')
stage release-linux-i686 linux-x86 _i486.so "addons/${QUENCHLINE_LIBRARY}_i486.so" \
  "The libraries use the server's own tier0_i486.so (and mirewatch_mm also vstdlib_i486.so) from its bin
folder; none are shipped here. Their C++ runtime is built in; of the system they import
only the 32-bit C library ($system_libraries), no symbol versioned
above GLIBC_$LINUX_GLIBC_FLOOR. They load on any 32-bit x86 Linux whose C library is glibc
$LINUX_GLIBC_FLOOR or newer, as for the engine itself. The kernel filter (qln_kernel 1,
mire_kernel 1) needs Linux 3.14 or newer; its drop counters, Linux 4.12." \
  "
Extract it as the user the server runs as: as root, the files and any folder it creates
belong to root." \
  "
    qln_kernel 1
  qln_kernel 1 (or mire_kernel 1 with mirewatch_mm alone) drops empty datagrams in the
  kernel; under a flood at most a thousand a second (about a hundred in a steady flood)
  still reach the plugin and are counted as estimates: choose it unless exact counts
  matter." \
  "  tar puts each new file in place of the old one; a running server keeps the library it
  loaded until it restarts or loads the plugin again."
(cd dist/stage-linux-x86 && find INSTALL.txt addons -type f | LC_ALL=C sort |
  tar --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX --no-recursion -czf "$root/dist/$name-linux-x86.tar.gz" -T -)
check_tar_entries "dist/$name-linux-x86.tar.gz"
# The native flood feeds both targets' testbeds.
flood="$root/build/release-linux-i686/bin/flood"
check_archive "dist/$name-linux-x86.tar.gz" "tar -xzf" check_linux_tables build/release-linux-i686/bin/testbed

echo "=== release-windows"
build release-windows
stage release-windows windows-x86 .dll "addons/$QUENCHLINE_LIBRARY" \
  "The DLLs use the server's own tier0.dll (and mirewatch_mm also vstdlib.dll); none are shipped here.
They load on Windows XP (NT 5.1), Server 2003 and every later Windows." "" "" \
  "  Stop the server first: Windows does not let a loaded DLL be replaced. (Or unload both
  plugins as below, extract, and load them again.)"
to_crlf dist/stage-windows-x86
(cd dist/stage-windows-x86 && rm -f "$root/dist/$name-windows-x86.zip" && zip -qrD "$root/dist/$name-windows-x86.zip" INSTALL.txt addons)
check_crlf "dist/$name-windows-x86.zip"
# A Wine server that was running already belongs to someone else's run: it stays.
own_wineserver=0
wineserver -p 2>/dev/null && own_wineserver=1
wine_start || true
check_archive "dist/$name-windows-x86.zip" "unzip -q" check_windows_tables build/release-windows/bin/testbed.exe cmake/wine-run.sh
if ((own_wineserver)); then wine_stop; fi

rm -rf dist/stage-linux-x86 dist/stage-windows-x86
echo
echo "Made:"
for archive in "dist/$name-linux-x86.tar.gz" "dist/$name-windows-x86.zip"; do
  echo "  $archive"
done
echo "Contents of the Linux archive:"
tar -tzf "dist/$name-linux-x86.tar.gz" | sort | sed 's/^/  /'
echo "Contents of the Windows archive:"
unzip -Z1 "dist/$name-windows-x86.zip" | sort | sed 's/^/  /'
