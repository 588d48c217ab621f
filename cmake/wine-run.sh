#!/bin/sh
# Runs a Windows program under Wine, quietly and in the project's own prefix. Keep one
# `wineserver -p` running across a test run so that each start costs little.
: "${WINEPREFIX:=$(cd "$(dirname "$0")/.." && pwd)/build/wineprefix}"
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
exec wine "$@"
