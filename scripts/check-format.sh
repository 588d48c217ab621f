#!/usr/bin/env bash
# Checks that every C++ file of the tree is formatted as .clang-format says (CI runs it);
# with --fix, formats them instead. One version of clang-format, the one install-deps.sh
# installs: another formats some lines otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=clang-format-14
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [[ "${1:-}" == "--fix" ]]; then
  "$clang_format" -i "${files[@]}"
elif ! "$clang_format" --dry-run --Werror "${files[@]}"; then
  echo "format: the files above differ from what .clang-format says; run make format" >&2
  exit 1
else
  echo "format: ${#files[@]} files as .clang-format says"
fi
