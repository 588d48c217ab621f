#!/usr/bin/env bash
# Configures and builds one tree from its preset in CMakePresets.json (build/<tree>): linux
# (everyday, x86_64), linux-asan (sanitizers), linux-i686 (32-bit, as the engine's Linux
# server runs), windows (32-bit, MinGW-w64) or release-<linux|linux-i686|windows> (optimised:
# release-linux for the demo and the soak run, the 32-bit ones for packaging); bench and
# fuzz are make bench's and make fuzz's. Arguments after the tree go to cmake --build
# (--target NAME...).
set -euo pipefail
cd "$(dirname "$0")/.."

tree="${1:?usage: build.sh linux|linux-asan|linux-i686|windows|release-linux|release-linux-i686|release-windows|bench|fuzz [--target NAME...]}"
shift

# The presets build with ninja; without it, with make, one job per core (make alone runs one).
generator=(-G Ninja)
build_jobs=()
if ! command -v ninja >/dev/null; then
  generator=(-G "Unix Makefiles")
  build_jobs=(--parallel "$(nproc)")
fi

# A tree configured with another generator cannot be configured again in place: it is made anew.
cache="build/$tree/CMakeCache.txt"
if [[ -f "$cache" ]] && ! grep -qx "CMAKE_GENERATOR:INTERNAL=${generator[1]}" "$cache"; then
  echo "build/$tree was configured with another generator: making it anew" >&2
  rm -rf "build/$tree"
fi

cmake --preset "$tree" "${generator[@]}" >/dev/null
cmake --build --preset "$tree" "${build_jobs[@]}" "$@"
