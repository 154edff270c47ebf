# Checks of the library's packages (libanglerot1, libanglerot-dev,
# python3-anglerot) for run_package_test.sh. Sourced; needs $source_dir,
# $work, $version, bare_env and bare_path. Each check echoes what failed and
# returns non-zero.

library_packages=(libanglerot1 libanglerot-dev python3-anglerot)

# check_library_debs DIR: names, fields and contents of the three .deb files.
check_library_debs() {
  local dir=$1 ok=0 p deb arch
  arch=$(dpkg --print-architecture)
  for p in "${library_packages[@]}"; do
    deb=$dir/${p}_${version}_${arch}.deb
    [ -f "$deb" ] || { echo "no $(basename "$deb")"; ok=1; continue; }
    [ "$(dpkg-deb -f "$deb" Package)" = "$p" ] || { echo "$p: Package field"; ok=1; }
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || { echo "$p: Version field"; ok=1; }
    # Listed to a file first: grep -q would leave dpkg-deb writing to a closed pipe.
    dpkg-deb -c "$deb" >"$work/contents-$p"
    grep -q "./usr/share/doc/$p/copyright$" "$work/contents-$p" || { echo "$p: no copyright file"; ok=1; }
  done
  local lib=$dir/libanglerot1_${version}_${arch}.deb dev=$dir/libanglerot-dev_${version}_${arch}.deb
  local py=$dir/python3-anglerot_${version}_${arch}.deb
  grep -Eq "\./usr/lib/[a-z0-9_-]+/libanglerot\.so\.1 -> libanglerot\.so\.$version$" "$work/contents-libanglerot1" \
    || { echo "libanglerot1: no libanglerot.so.1 link"; ok=1; }
  dpkg-deb --ctrl-tarfile "$lib" | tar -xOf - ./shlibs | grep -x "libanglerot 1 libanglerot1 (= $version)" >/dev/null \
    || { echo "libanglerot1: shlibs file"; ok=1; }
  dpkg-deb --ctrl-tarfile "$lib" | tar -xOf - ./triggers | grep -x "activate-noawait ldconfig" >/dev/null \
    || { echo "libanglerot1: no ldconfig trigger"; ok=1; }
  grep -Eq '(^|, )libc6 \(>= ' <<<"$(dpkg-deb -f "$lib" Depends)" || { echo "libanglerot1: Depends without libc6"; ok=1; }
  for f in include/anglerot/anglerot.hpp 'lib/[a-z0-9_-]+/libanglerot\.so -> libanglerot\.so\.1' \
           'lib/[a-z0-9_-]+/cmake/anglerot/anglerotConfig\.cmake' 'lib/[a-z0-9_-]+/pkgconfig/anglerot\.pc'; do
    grep -Eq "\./usr/$f$" "$work/contents-libanglerot-dev" || { echo "libanglerot-dev: no /usr/$f"; ok=1; }
  done
  grep -q "libanglerot1 (= $version)" <<<"$(dpkg-deb -f "$dev" Depends)" || { echo "libanglerot-dev: Depends"; ok=1; }
  grep -Eq '\./usr/lib/python3/dist-packages/anglerot/_core\.cpython-[^/]+\.so$' "$work/contents-python3-anglerot" \
    || { echo "python3-anglerot: no extension module"; ok=1; }
  for d in "libanglerot1 (= $version)" python3-numpy 'python3 (<< '; do
    grep -qF "$d" <<<"$(dpkg-deb -f "$py" Depends)" || { echo "python3-anglerot: Depends lacks $d"; ok=1; }
  done
  return $ok
}

# check_library_installed: outside programs built against the installed
# packages with CMake and with pkg-config, and the module run by the system's
# python3 from a scratch directory, all on the installed example.
check_library_installed() {
  local scratch ok=0 expected=$source_dir/tests/e2e/cases/run-example-slit/expected.rota.in
  local example=/usr/share/doc/anglerot/examples/rotain.pgm
  scratch=$(mktemp -d)
  cp -r "$source_dir/tests/library/consumer" "$scratch/src"
  if (cd "$scratch" && "${bare_env[@]}" "PATH=$bare_path" cmake -S src -B with-cmake -G Ninja >cmake.log 2>&1 \
        && "${bare_env[@]}" "PATH=$bare_path" cmake --build with-cmake >>cmake.log 2>&1); then
    (cd "$scratch" && "${bare_env[@]}" ./with-cmake/consumer "$example" >cmake.out) || { echo "consumer (CMake) failed"; ok=1; }
    cmp -s "$expected" "$scratch/cmake.out" || { echo "consumer (CMake) printed: $(cat "$scratch/cmake.out")"; ok=1; }
  else
    cat "$scratch/cmake.log"; echo "find_package(anglerot) against the installed package failed"; ok=1
  fi
  # shellcheck disable=SC2046
  if (cd "$scratch" && c++ -std=c++17 -o consumer-pc src/main.cpp $(pkg-config --cflags --libs anglerot)); then
    (cd "$scratch" && "${bare_env[@]}" ./consumer-pc "$example" >pc.out) || { echo "consumer (pkg-config) failed"; ok=1; }
    cmp -s "$expected" "$scratch/pc.out" || { echo "consumer (pkg-config) printed: $(cat "$scratch/pc.out")"; ok=1; }
  else
    echo "building with pkg-config against the installed package failed"; ok=1
  fi
  (cd "$scratch" && "${bare_env[@]}" "PATH=$bare_path" python3 -c '
import sys, anglerot
assert anglerot.__file__.startswith("/usr/lib/python3/dist-packages/"), anglerot.__file__
sys.stdout.write(anglerot.measure(anglerot.read_pgm(sys.argv[1])).rota_in)' "$example" >py.out) \
    || { echo "python3 -c 'import anglerot' failed"; ok=1; }
  cmp -s "$expected" "$scratch/py.out" || { echo "the installed module printed: $(cat "$scratch/py.out")"; ok=1; }
  rm -rf "$scratch"
  return $ok
}
