#!/usr/bin/env bash
# Configures and builds one tree: linux (everyday), linux-asan (sanitizers), windows
# (32-bit, MinGW-w64) or release-<linux|windows> (optimised, for packaging and benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."

tree="${1:?usage: build.sh linux|linux-asan|windows|release-linux|release-windows}"
args=(-DCMAKE_BUILD_TYPE=Debug)
case "$tree" in
  linux) ;;
  linux-asan) args+=(-DENABLE_SANITIZERS=ON) ;;
  windows) args+=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake) ;;
  release-linux) args=(-DCMAKE_BUILD_TYPE=Release) ;;
  release-windows) args=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake) ;;
  *) echo "unknown tree: $tree" >&2; exit 2 ;;
esac

cmake -S . -B "build/$tree" "${args[@]}" >/dev/null
cmake --build "build/$tree" -j "$(nproc)"
