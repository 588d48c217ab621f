#!/usr/bin/env bash
# Configures and builds one tree from its preset in CMakePresets.json (build/<tree>): linux
# (everyday, x86_64), linux-asan (sanitizers), linux-i686 (32-bit, as the engine's Linux
# server runs), windows (32-bit, MinGW-w64) or release-<linux|linux-i686|windows> (optimised:
# release-linux for the demo and the soak run, the 32-bit ones for packaging); bench and
# fuzz are make bench's and make fuzz's.
set -euo pipefail
cd "$(dirname "$0")/.."

tree="${1:?usage: build.sh linux|linux-asan|linux-i686|windows|release-linux|release-linux-i686|release-windows|bench|fuzz}"
cmake --preset "$tree" >/dev/null
cmake --build --preset "$tree"
