#!/usr/bin/env bash
# Builds the release trees and packs one archive per target in the loaders' layout:
#   dist/<package>-<version>-windows-x86.zip and dist/<package>-<version>-linux-x86_64.tar.gz
# Names and versions come from packaging/metadata.env; the .vdf files and the install text
# are generated from packaging/*.in. Each archive is then loaded by the testbed from an
# extracted copy, with the operator's paths, before it counts as made.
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

# build TREE CMAKE_ARGS...: the release tree with what goes into an archive and the testbed
# that checks it.
build() {
  local tree="$1"
  shift
  cmake -S . -B "build/$tree" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "build/$tree" -j "$(nproc)" --target testbed "$QUENCHLINE_LIBRARY" "$MIREWATCH_LIBRARY"
}

# stage TREE PLATFORM EXT NOTE: lays out dist/stage-PLATFORM.
stage() {
  local tree="$1" platform="$2" ext="$3" engine_note="$4"
  local dir="dist/stage-$platform"
  rm -rf "$dir"
  mkdir -p "$dir/addons/metamod" "$dir/addons/$MIREWATCH_ALIAS/bin" "$dir/$QUENCHLINE_LOG_DIR"
  local values=(
    "PACKAGE_NAME=$PACKAGE_NAME" "PACKAGE_VERSION=$PACKAGE_VERSION" "PLATFORM=$platform" "EXT=$ext"
    "QUENCHLINE_LIBRARY=$QUENCHLINE_LIBRARY" "QUENCHLINE_VERSION=$QUENCHLINE_VERSION"
    "QUENCHLINE_FILE=addons/$QUENCHLINE_LIBRARY" "QUENCHLINE_LOG_DIR=$QUENCHLINE_LOG_DIR"
    "MIREWATCH_ALIAS=$MIREWATCH_ALIAS" "MIREWATCH_LIBRARY=$MIREWATCH_LIBRARY" "MIREWATCH_VERSION=$MIREWATCH_VERSION"
    "MIREWATCH_FILE=addons/$MIREWATCH_ALIAS/bin/$MIREWATCH_LIBRARY" "ENGINE_LIBRARIES_NOTE=$engine_note")
  cp "build/$tree/bin/$QUENCHLINE_LIBRARY$ext" "$dir/addons/"
  cp "build/$tree/bin/$MIREWATCH_LIBRARY$ext" "$dir/addons/$MIREWATCH_ALIAS/bin/"
  generate packaging/quenchline.vdf.in "$dir/addons/$QUENCHLINE_LIBRARY.vdf" "${values[@]}"
  generate packaging/mirewatch.vdf.in "$dir/addons/metamod/$MIREWATCH_ALIAS.vdf" "${values[@]}"
  generate packaging/qln-folder.txt.in "$dir/$QUENCHLINE_LOG_DIR/README.txt" "${values[@]}"
  generate packaging/INSTALL.txt.in "$dir/INSTALL.txt" "${values[@]}"
}

# check_with_testbed TESTBED ARCHIVE EXTRACT [RUNNER...]: loads both plugins from an
# extracted copy of the archive with the paths its .vdf files name.
check_with_testbed() {
  local testbed="$1" archive="$2" extract="$3"
  shift 3
  local game
  game=$(mktemp -d)
  (cd "$game" && $extract "$root/$archive")
  local output
  output=$("$@" "$root/$testbed" -game "$game" -port 0 \
    +plugin_load "addons/$QUENCHLINE_LIBRARY" +meta load "addons/$MIREWATCH_ALIAS/bin/$MIREWATCH_LIBRARY" \
    +plugin_print +meta list +quit </dev/null 2>&1 | tr -d '\r')
  rm -rf "$game"
  if ! grep -q '^0: "Quenchline, ' <<<"$output" || ! grep -q '^\[01\] Mirewatch ' <<<"$output"; then
    echo "dist: the testbed could not load both plugins from $archive:" >&2
    echo "$output" >&2
    exit 1
  fi
}

name="$PACKAGE_NAME-$PACKAGE_VERSION"
mkdir -p dist

echo "=== release-linux"
build release-linux
stage release-linux linux-x86_64 .so \
  "The libraries use the server's own libtier0.so (and mirewatch_mm also libvstdlib.so); none are shipped here."
tar -C dist/stage-linux-x86_64 -czf "dist/$name-linux-x86_64.tar.gz" .
check_with_testbed build/release-linux/bin/testbed "dist/$name-linux-x86_64.tar.gz" "tar -xzf"

echo "=== release-windows"
build release-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
stage release-windows windows-x86 .dll \
  "The DLLs use the server's own tier0.dll (and mirewatch_mm also vstdlib.dll); none are shipped here."
(cd dist/stage-windows-x86 && rm -f "$root/dist/$name-windows-x86.zip" && zip -qr "$root/dist/$name-windows-x86.zip" .)
# A Wine server that was running already belongs to someone else's run: it stays.
own_wineserver=0
wineserver -p 2>/dev/null && own_wineserver=1
wine_start || true
check_with_testbed build/release-windows/bin/testbed.exe "dist/$name-windows-x86.zip" "unzip -q" cmake/wine-run.sh
if ((own_wineserver)); then wine_stop; fi

rm -rf dist/stage-linux-x86_64 dist/stage-windows-x86
echo
echo "Made:"
for archive in "dist/$name-linux-x86_64.tar.gz" "dist/$name-windows-x86.zip"; do
  echo "  $archive"
done
echo "Contents of the Windows archive:"
unzip -Z1 "dist/$name-windows-x86.zip" | sort | sed 's/^/  /'
