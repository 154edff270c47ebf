#!/usr/bin/env bash
# `cmake --install` of the programs' files (those of no component; the
# library's are checked by tests/library/install_test.sh and the package test)
# into a fresh prefix: exactly the listed files, with their
# modes, the documentation equal to the sources, the programs working from the
# prefix and the batch program running the anglerot installed beside it.
# Usage: install_tree_test.sh BUILD_DIR SOURCE_DIR PROJECT_VERSION
set -u
build_dir=$1
source_dir=$(cd "$2" && pwd)
version=$3
# shellcheck source=installed_checks.sh
source "$source_dir/tests/package/installed_checks.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failed=0
fail() { echo "$*"; failed=1; }

if ! cmake --install "$build_dir" --prefix "$prefix" --component Unspecified >"$work/log" 2>&1; then
  cat "$work/log"; echo "cmake --install failed"; exit 1
fi

doc=share/doc/anglerot
[ -d "$source_dir/examples/slurm" ] || fail "examples/slurm is missing from the sources"
# Expected: path and mode of every file.
{
  printf '%s 755\n' bin/anglerot bin/anglerot-batch
  printf '%s 644\n' share/man/man1/anglerot.1 share/man/man1/anglerot-batch.1 \
    "$doc/README.md" "$doc/copyright" "$doc/changelog" "$doc/examples/rotain.pgm"
  [ -d "$source_dir/examples/slurm" ] && (cd "$source_dir/examples" && find slurm -type f) | sed "s|^|$doc/examples/|; s|$| 644|"
  (cd "$source_dir" && find docs -type f \( -name '*.md' -o -name '*.png' \)) | sed "s|^|$doc/|; s|$| 644|"
} | sort >"$work/expected"
(cd "$prefix" && find . -type f -printf '%P %m\n' | sort) >"$work/got"
if ! cmp -s "$work/expected" "$work/got"; then
  echo "installed files (< expected, > installed):"
  diff "$work/expected" "$work/got"
  failed=1
fi
# Only directories otherwise, each 755.
bad_dirs=$(cd "$prefix" && find . -mindepth 1 ! -type f \( ! -type d -o ! -perm 755 \) -printf '%P %y %m\n')
[ -z "$bad_dirs" ] || fail "unexpected entries: $bad_dirs"

cmp -s "$source_dir/README.md" "$prefix/$doc/README.md" || fail "README.md differs from the source"
cmp -s "$source_dir/examples/rotain.pgm" "$prefix/$doc/examples/rotain.pgm" || fail "the example differs from the source"
for f in $(cd "$source_dir" && find docs -type f \( -name '*.md' -o -name '*.png' \)); do
  cmp -s "$source_dir/$f" "$prefix/$doc/$f" || fail "$f differs from the source"
done
for f in $(cd "$source_dir/examples" && find slurm -type f 2>/dev/null); do
  cmp -s "$source_dir/examples/$f" "$prefix/$doc/examples/$f" || fail "examples/$f differs from the source"
done
for page in anglerot.1 anglerot-batch.1; do
  grep -q "^\.TH .*\"anglerot $version\"" "$prefix/share/man/man1/$page" || fail "$page does not carry version $version"
done

check_anglerot_on_example "$prefix/bin/anglerot" "$prefix/$doc/examples/rotain.pgm" || failed=1
if [ -x "$prefix/bin/anglerot-batch" ]; then
  check_batch_beside "$prefix/bin" || failed=1
  check_batch_version "$prefix/bin" "$version" || failed=1
  # Every long option the program offers is in its manual page.
  for option in $("$prefix/bin/anglerot-batch" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    grep -q -- "$(sed 's/-/\\\\-/g' <<<"$option")" "$prefix/share/man/man1/anglerot-batch.1" \
      || fail "anglerot-batch $option is not in its manual page"
  done
fi
[ "$failed" = 0 ] && echo "install tree: $(cd "$prefix" && find . -type f | wc -l) files as listed; programs work from the prefix"
exit "$failed"
