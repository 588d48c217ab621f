#!/usr/bin/env bash
# Configures and builds one tree: linux (everyday, x86_64), linux-asan (sanitizers),
# linux-i686 (32-bit, as the engine's Linux server runs), windows (32-bit, MinGW-w64) or
# release-<linux|linux-i686|windows> (optimised: release-linux for the demo and benchmarks,
# the 32-bit ones for packaging).
set -euo pipefail
cd "$(dirname "$0")/.."

tree="${1:?usage: build.sh linux|linux-asan|linux-i686|windows|release-linux|release-linux-i686|release-windows}"
args=(-DCMAKE_BUILD_TYPE=Debug)
case "$tree" in
  linux) ;;
  linux-asan) args+=(-DENABLE_SANITIZERS=ON) ;;
  linux-i686) args+=(-DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake) ;;
  windows) args+=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake) ;;
  release-linux) args=(-DCMAKE_BUILD_TYPE=Release) ;;
  release-linux-i686) args=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake) ;;
  release-windows) args=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake) ;;
  *) echo "unknown tree: $tree" >&2; exit 2 ;;
esac

cmake -S . -B "build/$tree" "${args[@]}" >/dev/null
cmake --build "build/$tree" -j "$(nproc)"
