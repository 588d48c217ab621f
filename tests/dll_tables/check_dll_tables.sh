#!/usr/bin/env bash
# Reads a Windows DLL's import and export tables and checks them against what the hosts
# expect: only the named DLLs imported (Windows system DLLs are always allowed, MinGW's
# runtime DLLs never are) and exactly the named exports, undecorated.
# usage: check_dll_tables.sh OBJDUMP DLL "allowed imports" "exports"
set -euo pipefail
objdump="$1" dll="$2" allowed="$3" expected_exports="$4"
system_dlls="kernel32.dll msvcrt.dll ws2_32.dll user32.dll advapi32.dll ntdll.dll"

tables=$("$objdump" -p "$dll")
status=0

imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$tables" | tr 'A-Z' 'a-z' | sort -u)
for import in $imports; do
  ok=0
  for name in $system_dlls $(tr 'A-Z' 'a-z' <<<"$allowed"); do
    [[ "$import" == "$name" ]] && ok=1
  done
  if [[ $ok -eq 0 ]]; then
    echo "$(basename "$dll") imports $import, which is not allowed"
    status=1
  fi
done

# The export name table follows the line "[Ordinal/Name Pointer] Table".
exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next} on && /^[ \t]*\[ *[0-9]+\]/ {print $NF; next} on {on=0}' \
  <<<"$tables" | sort)
wanted=$(tr ' ' '\n' <<<"$expected_exports" | sed '/^$/d' | sort)
if [[ "$exports" != "$wanted" ]]; then
  echo "$(basename "$dll") exports:"
  echo "$exports"
  echo "expected:"
  echo "$wanted"
  status=1
fi

[[ $status -eq 0 ]] && echo "$(basename "$dll"): imports [$(echo $imports)] exports [$(echo $exports)]"
exit $status
