#!/usr/bin/env bash
# Runs a Windows program under Wine in the environment scripts/wine-env.sh sets: CTest's
# cross-compiling emulator and the testbed drivers' launcher. Keep one `wineserver -p`
# running across a test run (wine_start) so that each start costs little.
source "$(dirname "$0")/../scripts/wine-env.sh"
exec wine "$@"
