#!/usr/bin/env bash
# Installs a finished build into a scratch prefix and builds an outside program
# against the installed library twice, with find_package() and with
# pkg-config, runs both on the bundled example, and imports the installed
# Python module from outside the source tree.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR [PYTHON]
set -u
build_dir=$1
source_dir=$2
python=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
complain() { echo "FAIL: $*"; fail=1; }
prefix=$work/prefix
example=$source_dir/examples/rotain.pgm
expected=$source_dir/tests/e2e/cases/run-example-slit/expected.rota.in

cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
libdir=$(dirname "$(find "$prefix" -name 'libanglerot.so.1' | head -1)")
[ -f "$libdir/libanglerot.so.1" ] || { echo "no libanglerot.so.1 under $prefix"; exit 1; }
[ -L "$libdir/libanglerot.so" ] || complain "no libanglerot.so link"
soname=$(objdump -p "$libdir/libanglerot.so.1" | awk '/SONAME/ {print $2}')
[ "$soname" = libanglerot.so.1 ] || complain "soname $soname"
# Only the public functions are exported.
if nm -D --defined-only "$libdir/libanglerot.so.1" | c++filt | grep -E ' [TW] ' |
    grep -v ' anglerot::\(measure\|measure_file\|measure_files\|read_pgm\|version\|Workspace::[^(]*\)(' ; then
  complain "symbols exported beyond the public functions"
fi

echo "-- find_package(anglerot)"
if cmake -S "$source_dir/tests/library/consumer" -B "$work/with-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
     >"$work/cmake.log" 2>&1 && cmake --build "$work/with-cmake" >>"$work/cmake.log" 2>&1; then
  "$work/with-cmake/consumer" "$example" >"$work/cmake.out" || complain "consumer built by CMake: status $?"
  cmp -s "$expected" "$work/cmake.out" || complain "consumer built by CMake printed $(cat "$work/cmake.out")"
else
  cat "$work/cmake.log"; complain "building with find_package(anglerot)"
fi

echo "-- pkg-config anglerot"
export PKG_CONFIG_PATH=$libdir/pkgconfig
[ "$(pkg-config --modversion anglerot)" = "$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")" ] \
  || complain "pkg-config version $(pkg-config --modversion anglerot)"
# shellcheck disable=SC2046
if c++ -std=c++17 -o "$work/consumer-pc" "$source_dir/tests/library/consumer/main.cpp" \
     $(pkg-config --cflags --libs anglerot) 2>"$work/pc.log"; then
  LD_LIBRARY_PATH=$libdir "$work/consumer-pc" "$example" >"$work/pc.out" || complain "consumer built with pkg-config: status $?"
  cmp -s "$expected" "$work/pc.out" || complain "consumer built with pkg-config printed $(cat "$work/pc.out")"
  echo "missing.pgm: $(cd "$work" && LD_LIBRARY_PATH=$libdir ./consumer-pc missing.pgm 2>&1 | tail -1)"
else
  cat "$work/pc.log"; complain "building with pkg-config"
fi

if [ -n "$python" ]; then
  echo "-- import anglerot"
  site=$(dirname "$(find "$prefix" -name __init__.py -path '*/anglerot/*' | head -1)")
  (cd "$work" && LD_LIBRARY_PATH=$libdir PYTHONPATH=$(dirname "$site") "$python" -c '
import sys, anglerot
assert anglerot.__file__.startswith(sys.argv[1]), anglerot.__file__
sys.stdout.write(anglerot.measure(anglerot.read_pgm(sys.argv[2])).rota_in)' "$prefix" "$example") >"$work/py.out" \
    || complain "the installed Python module"
  cmp -s "$expected" "$work/py.out" || complain "the installed Python module printed $(cat "$work/py.out")"
fi

[ "$fail" = 0 ] && echo "installed library, header, CMake package, pkg-config file and module work from outside"
exit "$fail"
