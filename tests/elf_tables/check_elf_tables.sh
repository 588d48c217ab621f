#!/usr/bin/env bash
# Reads a Linux library's ELF header, dynamic section and dynamic symbols and checks them
# against what the real server expects: the named class and machine, no SONAME and no run
# path (the engine's own libraries have neither, and a run path would let a module bind to
# a copy of ours), every named library in DT_NEEDED and nothing else but the C library,
# and, when exports are named, exactly those exports.
# usage: check_elf_tables.sh LIBRARY ELF32|ELF64 "needed libraries" ["exports"]
set -euo pipefail
library="$1" class="$2" needed="$3"
name=$(basename "$library")
system_libraries="libc.so.6 libm.so.6 libdl.so.2 libpthread.so.0 ld-linux.so.2 ld-linux-x86-64.so.2"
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

# The newest C library version it needs: what the server's host must have at least.
glibc=$(readelf -V -W "$library" | grep -o 'GLIBC_[0-9.]*' | sort -uV | tail -n 1)
[[ $status -eq 0 ]] && echo "$name: $class $machine, needs [$(echo $imports)] (${glibc:-no versioned C library symbols}), exports [$(echo $exports)]"
exit $status
