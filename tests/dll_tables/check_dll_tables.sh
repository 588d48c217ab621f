#!/usr/bin/env bash
# Reads a Windows DLL's import and export tables and checks them against what the hosts
# expect: only the named DLLs imported (Windows system DLLs are always allowed, MinGW's
# runtime DLLs never are) and exactly the named exports, undecorated.
# A DLL we ship is also held to the Windows floor, XP (NT 5.1) and Server 2003, when the
# allowlist of imports is given (windows_xp_imports.txt): it imports no function that list
# does not name, and its PE header asks for no OS or subsystem version above 5.1.
# usage: check_dll_tables.sh OBJDUMP DLL "allowed imports" "exports" [ALLOWLIST]
set -euo pipefail
objdump="$1" dll="$2" allowed="$3" expected_exports="$4" allowlist="${5:-}"
system_dlls="kernel32.dll msvcrt.dll ws2_32.dll user32.dll advapi32.dll ntdll.dll"
name=$(basename "$dll")

tables=$("$objdump" -p "$dll")
status=0

imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$tables" | tr 'A-Z' 'a-z' | sort -u)
for import in $imports; do
  ok=0
  for allowed_dll in $system_dlls $(tr 'A-Z' 'a-z' <<<"$allowed"); do
    [[ "$import" == "$allowed_dll" ]] && ok=1
  done
  if [[ $ok -eq 0 ]]; then
    echo "$name imports $import, which is not allowed"
    status=1
  fi
done

# The export name table follows the line "[Ordinal/Name Pointer] Table".
exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && /^[ \t]*\[ *[0-9]+\]/ {print $NF; next} on {on=0}' \
  <<<"$tables" | sort)
wanted=$(tr ' ' '\n' <<<"$expected_exports" | sed '/^$/d' | sort)
if [[ "$exports" != "$wanted" ]]; then
  echo "$name exports:"
  echo "$exports"
  echo "expected:"
  echo "$wanted"
  status=1
fi

if [[ -n "$allowlist" ]]; then
  # Each DLL's imports follow its "DLL Name:" line, one "<address> <hint> <function>" a line.
  functions=$(awk '/^\tDLL Name: / {dll = tolower($3); next} /^$/ {dll = ""} dll && /^\t[0-9a-f]+\t/ {print dll, $NF}' \
    <<<"$tables" | sort -u)
  listed=$(sed -e 's/#.*//' -e '/^\s*$/d' "$allowlist" | awk '{print tolower($1), $2}' | sort -u)
  while read -r from function; do
    [[ -z "$from" ]] || grep -qxF -- "$from $function" <<<"$listed" ||
      { echo "$name imports $function from $from, which is not among the imports known to be on Windows XP ($(basename "$allowlist"))"; status=1; }
  done <<<"$functions"
  for field in OSystem Subsystem; do
    major=$(sed -En "s/^Major${field}Version\s+([0-9]+)$/\1/p" <<<"$tables")
    minor=$(sed -En "s/^Minor${field}Version\s+([0-9]+)$/\1/p" <<<"$tables")
    if [[ -z "$major" || -z "$minor" ]]; then
      echo "$name: no ${field} version found in its PE header"
      status=1
    elif ((major > 5 || (major == 5 && minor > 1))); then
      echo "$name asks for Windows $major.$minor in its PE header (Major${field}Version), newer than XP's 5.1"
      status=1
    fi
  done
fi

[[ $status -eq 0 ]] && echo "$name: imports [$(echo $imports)] exports [$(echo $exports)]"
exit $status
