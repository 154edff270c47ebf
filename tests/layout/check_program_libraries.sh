#!/usr/bin/env bash
# The program needs only C++'s own libraries and libm at run time: every
# shared library its executable names must be one of these.
# Usage: check_program_libraries.sh <anglerot executable>
set -u
allowed='^(libstdc\+\+\.so\.[0-9]+|libm\.so\.[0-9]+|libgcc_s\.so\.[0-9]+|libc\.so\.[0-9]+|ld-linux-x86-64\.so\.[0-9]+)$'
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p') || exit 1
[ -n "$needed" ] || { echo "$1 names no shared library: not a dynamic executable?"; exit 1; }
fail=0
while read -r library; do
  [[ $library =~ $allowed ]] || { echo "$1 needs $library"; fail=1; }
done <<<"$needed"
[ "$fail" = 0 ] && echo "$1 needs only: $(echo $needed)"
exit "$fail"
