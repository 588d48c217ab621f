#!/usr/bin/env bash
# Dumps the vftables and record layouts of layout_probe.cpp under clang's model of the hosts'
# compiler and compares them with the probe object the MinGW build compiled.
# Usage: run_comparison.sh CLANG OBJDUMP PROBE_OBJECT PROJECT_DIR WORK_DIR GENERATED_DIR
# (GENERATED_DIR holds the build's version.h).
set -euo pipefail
clang="$1" objdump="$2" probe_object="$3" project="$4" work="$5" generated="$6"
here="$project/tests/layout_comparison"
mkdir -p "$work"

# No host C library: only clang's own freestanding headers (stddef.h) are visible.
"$clang" -target i686-pc-windows-msvc -std=c++20 -nostdinc -isystem "$("$clang" -print-resource-dir)/include" \
  -I"$project/sdk" -I"$project/sdk/public" -I"$project/common" -I"$project/utils/quenchline" -I"$project/mirewatch" \
  -I"$here" -I"$generated" \
  -Xclang -fdump-vtable-layouts -Xclang -fdump-record-layouts \
  -emit-llvm -S -o /dev/null "$here/layout_probe.cpp" >"$work/clang_layouts.txt"

python3 "$here/compare_layouts.py" --classes "$here/layout_classes.h" --clang-dump "$work/clang_layouts.txt" \
  --objdump "$objdump" --probe-object "$probe_object" --sheet-slots "$here/sheet_slots.txt"
