#!/usr/bin/env bash
# Reads a Linux library's ELF header, dynamic section and dynamic symbols and checks them
# against what the real server expects: the named class and machine, no SONAME and no run
# path (the engine's own libraries have neither, and a run path would let a module bind to
# a copy of ours), every named library in DT_NEEDED and nothing else but the C library's
# libc, libm and libdl, and, when exports are named, exactly those exports. A 32-bit
# library, as shipped, imports no C library symbol versioned above LINUX_GLIBC_FLOOR
# (packaging/metadata.env), so that it loads wherever the engine does; the x86_64 tree is
# for development only and keeps this machine's versions.
# usage: check_elf_tables.sh LIBRARY ELF32|ELF64 "needed libraries" ["exports"]
set -euo pipefail
library="$1" class="$2" needed="$3"
name=$(basename "$library")
system_libraries="libc.so.6 libm.so.6 libdl.so.2"
floor=""
if [[ "$class" == ELF32 ]]; then
  floor=$(sed -n 's/^LINUX_GLIBC_FLOOR=//p' "$(dirname "$0")/../../packaging/metadata.env")
  [[ -n "$floor" ]] || { echo "packaging/metadata.env names no LINUX_GLIBC_FLOOR" >&2; exit 2; }
fi
case "$class" in
  ELF32) machine="Intel 80386" ;;
  ELF64) machine="Advanced Micro Devices X86-64" ;;
  *) echo "unknown class $class" >&2; exit 2 ;;
esac
status=0
fail() {
  echo "$name: $*"
  status=1
}

header=$(readelf -h "$library")
grep -Eq "^\s*Class:\s+$class\$" <<<"$header" || fail "is not $class"
grep -Eq "^\s*Machine:\s+$machine\$" <<<"$header" || fail "is not for $machine"
grep -Eq '^\s*Type:\s+DYN ' <<<"$header" || fail "is not a shared object"

dynamic=$(readelf -d "$library")
grep -q '(SONAME)' <<<"$dynamic" && fail "has a SONAME: $(sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p' <<<"$dynamic")"
grep -Eq '\((RPATH|RUNPATH)\)' <<<"$dynamic" && fail "has a run path: $(sed -En 's/.*\((RPATH|RUNPATH)\).*\[(.*)\]/\2/p' <<<"$dynamic")"

imports=$(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic" | sort -u)
for wanted in $needed; do
  grep -qxF -- "$wanted" <<<"$imports" || fail "does not import $wanted"
done
for import in $imports; do
  tr ' ' '\n' <<<"$needed $system_libraries" | grep -qxF -- "$import" || fail "imports $import, which is not allowed"
done

exports=$(readelf --dyn-syms -W "$library" | awk '$7 != "UND" && ($5 == "GLOBAL" || $5 == "WEAK") {print $8}' | sort -u)
if [[ $# -ge 4 ]]; then
  wanted=$(tr ' ' '\n' <<<"$4" | sed '/^$/d' | sort -u)
  [[ "$exports" == "$wanted" ]] || fail "exports [$(echo $exports)], expected [$(echo $wanted)]"
fi

# newer A B: whether version A comes after version B.
newer() {
  [[ "$1" != "$2" && $(printf '%s\n' "$1" "$2" | sort -V | tail -n 1) == "$1" ]]
}
# Before glibc 2.34 these were libdl.so.2's: an older version of one is found only with it.
dl_functions="dladdr dladdr1 dlclose dlerror dlinfo dlmopen dlopen dlsym dlvsym"
versioned=$(readelf --dyn-syms -W "$library" | awk '$7 == "UND" && $8 ~ /@GLIBC_/ {print $8}' | sort -u)
for import in $versioned; do
  symbol=${import%%@*} version=${import#*@GLIBC_}
  if [[ -n "$floor" ]] && newer "$version" "$floor"; then
    fail "imports $symbol@GLIBC_$version, newer than the floor GLIBC_$floor"
  fi
  if grep -qwF -- "$symbol" <<<"$dl_functions" && newer 2.34 "$version" && ! grep -qxF libdl.so.2 <<<"$imports"; then
    fail "imports $symbol@GLIBC_$version without libdl.so.2 among its needed libraries"
  fi
done

# The newest C library version it needs: what the server's host must have at least.
glibc=$(readelf -V -W "$library" | grep -o 'GLIBC_[0-9.]*' | sort -uV | tail -n 1)
[[ $status -eq 0 ]] && echo "$name: $class $machine, needs [$(echo $imports)] (${glibc:-no versioned C library symbols}), exports [$(echo $exports)]"
exit $status
