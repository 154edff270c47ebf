#!/usr/bin/env bash
# The Debian packages from end to end, with the real dpkg: builds them with cpack
# from a finished build, checks their names and control fields, runs lintian,
# installs them, runs the installed programs from a scratch directory with nothing
# of the build on PATH, builds and runs programs against the installed library,
# runs the installed Python module, opens the manual pages, removes the packages
# and checks that none of their files is left. Needs root (or sudo) for dpkg.
# Usage: tests/package/run_package_test.sh [BUILD_DIR]   (default build/release)
set -u
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=$(cd "${1:-$source_dir/build/release}" && pwd) || exit 1
# shellcheck source=installed_checks.sh
source "$source_dir/tests/package/installed_checks.sh"
# shellcheck source=library_checks.sh
source "$source_dir/tests/package/library_checks.sh"
all_packages=(anglerot "${library_packages[@]}")
as_root=(); [ "$(id -u)" = 0 ] || as_root=(sudo)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
arch=$(dpkg --print-architecture)
[ -n "$version" ] || { echo "no project version in $build_dir/CMakeCache.txt"; exit 1; }

work=$(mktemp -d)
installed=0
cleanup() {
  # A failed run must not leave the package on the machine.
  if [ "$installed" = 1 ]; then "${as_root[@]}" dpkg -r "${all_packages[@]}" >/dev/null 2>&1; fi
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

for p in "${all_packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    echo "the $p package is already installed; remove it first (dpkg -r $p)"; exit 1
  fi
done
for f in /usr/bin/anglerot /usr/bin/anglerot-batch; do
  [ ! -e "$f" ] || { echo "$f exists outside any package; remove it first"; exit 1; }
done

# Minimal container images tell dpkg to drop manual pages and documentation;
# the package would then install without them and the man check would fail.
if grep -Eqs '^path-exclude.*/usr/share/(man|doc)' /etc/dpkg/dpkg.cfg.d/*; then
  echo "dpkg is told to leave out /usr/share/man or /usr/share/doc (/etc/dpkg/dpkg.cfg.d):"
  grep -Eh '^path-exclude.*/usr/share/(man|doc)' /etc/dpkg/dpkg.cfg.d/*
  echo "the package cannot be checked as installed here"; exit 1
fi

echo "-- cpack -G DEB"
if ! (cd "$build_dir" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"; echo "cpack failed"; exit 1
fi
deb=$work/out/anglerot_${version}_${arch}.deb
[ -f "$deb" ] || { ls "$work/out"; echo "no anglerot_${version}_${arch}.deb"; exit 1; }
echo "built $(cd "$work/out" && ls ./*.deb | tr '\n' ' ')"
check_library_debs "$work/out" || fail "the library's packages"
library_debs=()
for p in "${library_packages[@]}"; do library_debs+=("$work/out/${p}_${version}_${arch}.deb"); done

echo "-- dpkg-deb -I"
dpkg-deb -I "$deb" | tee "$work/info"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = anglerot ] || fail "Package field"
[ "$(field Version)" = "$version" ] || fail "Version $(field Version), project version $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture field"
[ -n "$(field Maintainer)" ] || fail "no Maintainer field"
[ -n "$(field Description)" ] || fail "no Description field"
# Worked out by dpkg-shlibdeps: the C and C++ run-time libraries at least.
grep -Eq '(^|, )libc6 \(>= [0-9.]+\)' <<<"$(field Depends)" || fail "Depends has no versioned libc6: $(field Depends)"
grep -q 'libstdc++6' <<<"$(field Depends)" || fail "Depends has no libstdc++6: $(field Depends)"
# and the frame readers' libraries, which anglerot-batch links.
for lib in libpng16-16 libtiff6 libcfitsio10; do
  grep -Eq "(^|, )$lib( |,|$)" <<<"$(field Depends)" || fail "Depends has no $lib: $(field Depends)"
done
changelog_version=$(dpkg-parsechangelog -l "$source_dir/packaging/changelog" -S Version)
[ "$changelog_version" = "$version" ] || fail "packaging/changelog is at $changelog_version, the project at $version"
for f in ./usr/bin/anglerot ./usr/bin/anglerot-batch; do
  dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "$f" >"$work/bin" || { fail "$f missing from the package"; continue; }
  file "$work/bin" | grep -q ', stripped' || fail "$f is not stripped"
done

echo "-- lintian"
# lintian's own scratch files go where nobody may write and this test cleans up.
lintian_tmp="$work/lintian-tmp"
mkdir "$lintian_tmp" && chown nobody:nogroup "$lintian_tmp" 2>/dev/null || true
# As nobody: lintian does not want to run as root.
lintian_cmd=(lintian --pedantic --display-info "$deb")
[ "$(id -u)" = 0 ] && lintian_cmd=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$work" TMPDIR="$lintian_tmp" "${lintian_cmd[@]}")
"${lintian_cmd[@]}" >"$work/lintian" 2>&1
lintian_status=$?
cat "$work/lintian"
echo "lintian exit status $lintian_status"
grep -q '^E: ' "$work/lintian" && fail "lintian reports errors"
[ "$lintian_status" = 0 ] || fail "lintian exit status $lintian_status"
# Every warning kept must be explained where the package is documented.
for tag in $(sed -n 's/^W: anglerot: \([a-z0-9-]*\).*/\1/p' "$work/lintian" | sort -u); do
  grep -q "\`$tag\`" "$source_dir/docs/packaging.md" || fail "lintian warning $tag is not explained in docs/packaging.md"
done

echo "-- lintian (library packages)"
# These must be clean: no warning at all, no error.
lintian_cmd=(lintian --pedantic --display-info "${library_debs[@]}")
[ "$(id -u)" = 0 ] && lintian_cmd=(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$work" TMPDIR="$lintian_tmp" "${lintian_cmd[@]}")
"${lintian_cmd[@]}" >"$work/lintian-library" 2>&1
lintian_status=$?
cat "$work/lintian-library"
echo "lintian exit status $lintian_status"
grep -Eq '^[EW]: ' "$work/lintian-library" && fail "lintian reports errors or warnings on the library's packages"
[ "$lintian_status" = 0 ] || fail "lintian exit status $lintian_status"

echo "-- dpkg -i"
"${as_root[@]}" dpkg -i "$deb" "${library_debs[@]}" || { echo "dpkg -i failed"; exit 1; }
installed=1
dpkg -L "${all_packages[@]}" >"$work/files"
scratch=$(mktemp -d)
(cd "$scratch" && "${bare_env[@]}" "PATH=$bare_path" sh -c 'for p in anglerot anglerot-batch; do command -v "$p"; done') >"$work/found"
printf '/usr/bin/anglerot\n/usr/bin/anglerot-batch\n' | cmp -s - "$work/found" \
  || fail "on a bare PATH the programs are found at: $(tr '\n' ' ' <"$work/found")"
rmdir "$scratch"
check_anglerot_on_example anglerot /usr/share/doc/anglerot/examples/rotain.pgm || fail "installed anglerot"
check_batch_beside /usr/bin || fail "installed anglerot-batch"
check_batch_version /usr/bin "$version" || fail "anglerot-batch --version"
check_library_installed || fail "the installed library and module"

echo "-- man"
for page in anglerot anglerot-batch; do
  out=$(cd / && "${bare_env[@]}" "PATH=$bare_path" MANWIDTH=80 man --warnings -P cat "$page" 2>"$work/man.err")
  status=$?
  [ "$status" = 0 ] || fail "man $page: status $status"
  [ ! -s "$work/man.err" ] || fail "man $page warns: $(cat "$work/man.err")"
  grep -q "^ *$page - " <<<"$out" || fail "man $page: no NAME line"
  grep -q "anglerot $version" <<<"$out" || fail "man $page: footer without version $version"
done
man -P cat anglerot | sed -n '1,12p'

echo "-- dpkg -r"
"${as_root[@]}" dpkg -r "${all_packages[@]}" || fail "dpkg -r failed"
installed=0
for p in "${all_packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null)
  case "$status" in ""|"un "*|"rc "*) ;; *) fail "after dpkg -r $p is in state '$status'" ;; esac
done
# Shared directories such as /usr/bin stay; everything else the package listed must be gone.
left=0
while IFS= read -r path; do
  [ -e "$path" ] || continue
  # The packages' own folders all have anglerot in their path.
  if [ -d "$path" ] && [[ "$path" != *anglerot* ]]; then continue; fi
  echo "left behind: $path"; left=1
done <"$work/files"
[ "$left" = 0 ] || fail "files left after dpkg -r"
echo "$(wc -l <"$work/files") paths listed by dpkg -L; after dpkg -r none of the packages' own is left"

[ "$failed" = 0 ] && echo "package test passed"
exit "$failed"
