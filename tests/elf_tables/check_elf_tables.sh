# Reads a Linux library's ELF header, dynamic section and dynamic symbols and checks them
# against what the real server expects: the named class and machine, no SONAME and no run
# path (the engine's own libraries have neither, and a run path would let a module bind to
# a copy of ours), every named library in DT_NEEDED and nothing else but the C library's
# libc, libm and libdl, and, when exports are named, exactly those exports. The x86_64 tree
# is for development only and keeps this machine's loader.
#
# A 32-bit library, as shipped, must load wherever the engine does, down to the C library
# LINUX_GLIBC_FLOOR (packaging/metadata.env, 2.3.2). What a loader of that age refuses, or
# silently gets wrong, and this script fails:
#   - a C library symbol versioned above the floor (the loader refuses the library), and a
#     needed version that is not a numbered GLIBC_ one (GLIBC_ABI_DT_RELR, GLIBC_PRIVATE);
#   - dlopen and its kin at their old versions without libdl.so.2 among the needed
#     libraries (before 2.34 they were found only there);
#   - no classic symbol hash table (DT_HASH, .hash): DT_GNU_HASH is read from 2.5 on only;
#   - a dynamic tag the loader does not know, which it skips: DT_RELR and its kin (packed
#     relative relocations, 2.36) would leave pointers unrelocated. The known tags are those
#     of 2.3.2 for i386 (no RELA, which that loader ignores there) and GNU_HASH beside HASH;
#   - an OS ABI other than UNIX - System V, or an ABI version other than 0 ("ELF file OS ABI
#     invalid"): the linker marks a library UNIX - GNU when it holds the symbols below;
#   - STB_GNU_UNIQUE symbols and STT_GNU_IFUNC symbols (2.11), which it would bind as plain
#     ones, and a relocation type beyond the plain ones every such loader applies
#     (R_386_IRELATIVE, 2.11; the TLS ones);
#   - thread-local storage (PT_TLS): the i486 builds of that age refuse it ("cannot handle
#     TLS data"), and a library loaded late may find no static TLS left in any.
# Not checked, as such a loader skips them harmlessly: program headers it does not know
# (PT_GNU_PROPERTY; PT_GNU_STACK and PT_GNU_RELRO are younger than 2.3.2) and notes.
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

if [[ -n "$floor" ]]; then
  needed_versions=$(readelf -V -W "$library" | sed -n '/\.gnu\.version_r/,$ s/^.*Name: \([^ ]*\) .*$/\1/p' | sort -u)
  for version in $needed_versions; do
    [[ "$version" =~ ^GLIBC_[0-9]+(\.[0-9]+)*$ ]] ||
      fail "needs the version $version, which no C library of the floor GLIBC_$floor defines"
  done

  grep -q '(HASH)' <<<"$dynamic" || fail "has no .hash (DT_HASH): a loader before glibc 2.5 finds none of its symbols"
  known_tags="NULL NEEDED PLTRELSZ PLTGOT HASH STRTAB SYMTAB STRSZ SYMENT INIT FINI SONAME RPATH SYMBOLIC
    REL RELSZ RELENT PLTREL DEBUG TEXTREL JMPREL BIND_NOW INIT_ARRAY FINI_ARRAY INIT_ARRAYSZ FINI_ARRAYSZ
    RUNPATH FLAGS PREINIT_ARRAY PREINIT_ARRAYSZ GNU_HASH VERSYM RELCOUNT FLAGS_1 VERDEF VERDEFNUM VERNEED
    VERNEEDNUM"
  tags=$(sed -n 's/^ *0x[0-9a-f]* (\([^)]*\)).*/\1/p' <<<"$dynamic" | sort -u)
  while IFS= read -r tag; do
    [[ -z "$tag" ]] || grep -qwF -- "$tag" <<<"$known_tags" ||
      fail "has the dynamic tag $tag, which a glibc $floor loader does not know and skips"
  done <<<"$tags"

  osabi=$(sed -En 's/^\s*OS\/ABI:\s+(.*)$/\1/p' <<<"$header")
  [[ "$osabi" == "UNIX - System V" ]] || fail "has the OS ABI $osabi, which a glibc $floor loader refuses"
  abi_version=$(sed -En 's/^\s*ABI Version:\s+(.*)$/\1/p' <<<"$header")
  [[ "$abi_version" == 0 ]] || fail "has the ABI version $abi_version, which a glibc $floor loader refuses"

  symbols=$(readelf --dyn-syms -W "$library" | awk '$1 ~ /^[0-9]+:$/ && ($4 == "IFUNC" || $5 == "UNIQUE") {print $4 "/" $5 "/" $8}')
  for symbol in $symbols; do
    IFS=/ read -r type bind symbol_name <<<"$symbol"
    [[ "$bind" == UNIQUE ]] && fail "has the unique symbol $symbol_name (STB_GNU_UNIQUE), which a glibc $floor loader does not know"
    [[ "$type" == IFUNC ]] && fail "has the indirect function $symbol_name (STT_GNU_IFUNC), which a glibc $floor loader does not know"
  done
  applied="R_386_NONE R_386_32 R_386_PC32 R_386_GLOB_DAT R_386_JUMP_SLOT R_386_RELATIVE"
  relocations=$(readelf -r -W "$library" | awk '/^[0-9a-f]+ +[0-9a-f]+ +R_/ {print $3}' | sort -u)
  for relocation in $relocations; do
    grep -qwF -- "$relocation" <<<"$applied" || fail "has relocations of type $relocation, beyond those every glibc $floor loader applies"
  done

  readelf -l -W "$library" | grep -Eq '^\s+TLS\s' && fail "has thread-local storage (PT_TLS), which a glibc $floor loader may refuse"
fi

# The newest C library version it needs: what the server's host must have at least.
glibc=$(readelf -V -W "$library" | grep -o 'GLIBC_[0-9.]*' | sort -uV | tail -n 1)
[[ $status -eq 0 ]] && echo "$name: $class $machine, needs [$(echo $imports)] (${glibc:-no versioned C library symbols}), exports [$(echo $exports)]"
exit $status
