#!/bin/sh
# A compiler launcher that compiles with another compiler than the project's:
#   compile-with.sh COMPILER CACHE <the project's compiler> ARGS...
# CACHE is the compiler cache to run it under, or "-" for none.
compiler=$1
cache=$2
shift 3
# A precompiled header is made with "-include" of its own header, as GCC
# wants; Clang would build the new one on top of the old one it finds there,
# so the old one goes first.
header=no
output=
previous=
for arg in "$@"; do
  if [ "$previous" = "-x" ] && [ "$arg" = "c++-header" ]; then header=yes; fi
  if [ "$previous" = "-o" ]; then output=$arg; fi
  previous=$arg
done
if [ "$header" = yes ] && [ -n "$output" ]; then rm -f "$output"; fi
if [ "$cache" = "-" ]; then exec "$compiler" "$@"; fi
CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime exec "$cache" "$compiler" "$@"
