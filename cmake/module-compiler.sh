#!/usr/bin/env bash
# The compiler and linker launcher of module code on Windows (cmake/ProjectOptions.cmake):
# runs the module compiler, given first, in place of the tree's compiler that follows it,
# with the same arguments.
module_compiler="$1"
shift 2
exec "$module_compiler" "$@"
