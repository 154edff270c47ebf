#!/usr/bin/env bash
# Compares what a build of COMMIT does with what AFTER_BUILD does
# (compare_builds.py): COMMIT is checked out in a temporary worktree, configured
# with its release preset, and only the targets the comparison runs are built
# there; the same targets of AFTER_BUILD are brought up to date first.
#
#   tests/compare/compare_with.sh COMMIT [AFTER_BUILD] [-- COMPARE_BUILDS_OPTIONS...]
#
# AFTER_BUILD defaults to this tree's build/release (configured if missing).
# Builds use -j "${JOBS:-2}" and whatever compiler cache the calling shell sets
# up. The temporary worktree sits in this tree's build/ folder, so that a
# compiler cache whose base folder holds this tree finds the objects it already
# has; it is removed at the end. The exit status is compare_builds.py's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
usage() { echo "usage: tests/compare/compare_with.sh COMMIT [AFTER_BUILD] [-- compare_builds.py options]" >&2; exit 64; }
[ $# -ge 1 ] || usage
commit=$1
shift
after=""
if [ $# -gt 0 ] && [ "$1" != "--" ]; then after=$1; shift; fi
if [ $# -gt 0 ]; then [ "$1" = "--" ] || usage; shift; fi
jobs=${JOBS:-2}
# The programs, the library, the module and the frame maker: nothing else is run.
targets=(anglerot anglerot-batch anglerot_library anglerot_python make_example)

revision=$(git -C "$source" rev-parse --verify "$commit^{commit}")
if [ -z "$after" ]; then
  after=$source/build/release
  [ -f "$after/CMakeCache.txt" ] || (cd "$source" && cmake --preset release >/dev/null)
fi
[ -f "$after/CMakeCache.txt" ] || { echo "compare_with.sh: $after is not a build folder" >&2; exit 2; }

mkdir -p "$source/build"
scratch=$(mktemp -d "$source/build/compare-with.XXXXXX")
cleanup() {
  git -C "$source" worktree remove --force "$scratch/before" >/dev/null 2>&1 || true
  rm -rf "$scratch"
  git -C "$source" worktree prune
}
trap cleanup EXIT

# The targets of a build that it has among those above (an older commit may
# lack one); the presets generate for Ninja.
build_targets() {
  local wanted=() t
  for t in "${targets[@]}"; do
    if ninja -C "$1" -t query "$t" >/dev/null 2>&1; then wanted+=("$t"); fi
  done
  echo "== building ${wanted[*]} in $1" >&2
  cmake --build "$1" -j "$jobs" --target "${wanted[@]}"
}

echo "== $commit ($revision) in $scratch/before" >&2
git -C "$source" worktree add --detach "$scratch/before" "$revision" >/dev/null 2>&1
(cd "$scratch/before" && cmake --preset release >/dev/null)
build_targets "$scratch/before/build/release" >&2
build_targets "$after" >&2

status=0
/usr/bin/python3 "$here/compare_builds.py" "$scratch/before/build/release" "$after" "$@" || status=$?
exit "$status"
