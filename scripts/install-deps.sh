#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building and testing both targets.
# Idempotent, and quick when everything is present. Pass extra package names to install
# them too (the benchmark and fuzzing targets do).
set -euo pipefail

# g++-multilib builds the 32-bit Linux tree; libc6-dbg:i386 lets valgrind check its testbed;
# clang models the hosts' compiler for the layout comparison and, with its runtime
# libraries, builds the fuzz targets; clang-format checks the format, at one version, since
# another version formats some lines otherwise (scripts/check-format.sh calls it by that name);
# ninja-build runs the presets' builds.
packages=(make cmake ninja-build g++ g++-multilib googletest libgtest-dev g++-mingw-w64-i686 wine wine32:i386 valgrind libc6-dbg:i386 clang clang-format-14 libclang-rt-14-dev python3 "$@")

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
else
  sudo_cmd=()
fi

fail() {
  echo "error: could not install ${missing[*]}." >&2
  echo "Install them by hand (Debian: dpkg --add-architecture i386; apt-get update; apt-get install ${missing[*]}) and run again." >&2
  exit 1
}

for package in "${missing[@]}"; do
  if [[ "$package" == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386 || fail
  fi
done
"${sudo_cmd[@]}" apt-get update -qq || fail
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null || fail
