# Checks shared by the install-tree test and the package test: the installed
# programs run from a scratch directory with a bare environment, nothing of the
# build on PATH. Sourced; needs $source_dir (the repository). Each check echoes
# what failed and returns non-zero.

bare_env=(env -i "HOME=${HOME:-/root}" "LANG=C.UTF-8" "TMPDIR=${TMPDIR:-/tmp}")
bare_path=/usr/local/bin:/usr/bin:/bin

# check_anglerot_on_example PROGRAM EXAMPLE: PROGRAM is run as given (a name is
# looked up on the bare PATH) on EXAMPLE, which must give the example's
# recorded output and rota.in.
check_anglerot_on_example() {
  local program=$1 example=$2 scratch status
  local expected=$source_dir/tests/e2e/cases/run-example-slit
  scratch=$(mktemp -d)
  cp "$example" "$scratch/rotain.pgm"
  (cd "$scratch" && "${bare_env[@]}" "PATH=$bare_path" "$program" >stdout 2>stderr)
  status=$?
  local ok=0
  [ "$status" = 0 ] || { echo "$program on the example: status $status"; ok=1; }
  cmp -s "$scratch/stdout" "$expected/expected.stdout" || { echo "$program on the example: standard output differs"; ok=1; }
  [ ! -s "$scratch/stderr" ] || { echo "$program on the example: standard error:"; cat "$scratch/stderr"; ok=1; }
  cmp -s "$scratch/rota.in" "$expected/expected.rota.in" || { echo "$program on the example: rota.in differs"; ok=1; }
  rm -rf "$scratch"
  return $ok
}

# The CSV row a person gets by running ANGLEROT by hand on IMAGE (named FILE in
# the row), built from its outputs by the rules of the batch's columns.
row_by_hand() {
  local anglerot=$1 image=$2 file=$3 scratch status angle trials column diagnostic
  scratch=$(mktemp -d)
  cp "$image" "$scratch/rotain.pgm"
  (cd "$scratch" && "${bare_env[@]}" "PATH=$bare_path" "$anglerot" >stdout 2>stderr)
  status=$?
  angle=""; [ -f "$scratch/rota.in" ] && angle=$(sed 's/^ //' "$scratch/rota.in")
  trials=$(sed -n "s/^ Le nombre d'iterations pour converger= //p" "$scratch/stdout" | tail -n 1)
  column=$(sed -n 's/^ Colonne maximale= //p' "$scratch/stdout" | tail -n 1)
  diagnostic=$(awk 'NR > 1 { printf " | " } { printf "%s", $0 }' "$scratch/stderr")
  rm -rf "$scratch"
  printf '%s,%s,%s,%s,%s,%s\n' "$file" "$status" "$angle" "$trials" "$column" "$diagnostic"
}

# check_batch_beside BINDIR: BINDIR/anglerot-batch, with an anglerot that always
# fails first on PATH, must still run BINDIR/anglerot (the one beside it): its
# rows for a small directory equal the rows of BINDIR/anglerot run by hand.
check_batch_beside() {
  local bindir=$1 scratch status ok=0
  scratch=$(mktemp -d)
  mkdir "$scratch/decoy" "$scratch/frames"
  printf '#!/bin/sh\necho decoy anglerot run >&2\nexit 99\n' >"$scratch/decoy/anglerot"
  chmod +x "$scratch/decoy/anglerot"
  cp "$source_dir/examples/rotain.pgm" "$scratch/frames/a-example.pgm"
  # A dark image: read, but nothing to measure (status 3, a diagnostic).
  { printf 'P2\n20 40\n255\n'; for _ in $(seq 40); do printf '0 %.0s' $(seq 20); echo; done; } \
    >"$scratch/frames/b-dark.pgm"
  (cd "$scratch" && "${bare_env[@]}" "PATH=$scratch/decoy:$bare_path" \
     "$bindir/anglerot-batch" --jobs 2 --output rows.csv frames >stdout 2>stderr)
  status=$?
  [ "$status" = 1 ] || { echo "anglerot-batch: status $status (1 expected: one image failed)"; cat "$scratch/stderr"; ok=1; }
  {
    echo "file,status,angle,trials,column,diagnostic"
    for f in a-example b-dark; do row_by_hand "$bindir/anglerot" "$scratch/frames/$f.pgm" "frames/$f.pgm"; done
  } >"$scratch/expected.csv"
  # The six run columns (no field here holds a comma), header first, then the
  # rows sorted.
  tr -d '\r' <"$scratch/rows.csv" 2>/dev/null | cut -d, -f1-6 >"$scratch/got.csv"
  if ! { head -n 1 "$scratch/got.csv"; tail -n +2 "$scratch/got.csv" | sort; } | cmp -s - "$scratch/expected.csv"; then
    echo "anglerot-batch rows differ from anglerot run by hand:"
    diff <({ head -n 1 "$scratch/got.csv"; tail -n +2 "$scratch/got.csv" | sort; }) "$scratch/expected.csv"
    ok=1
  fi
  rm -rf "$scratch"
  return $ok
}

# check_batch_version BINDIR VERSION: --version names the project version.
check_batch_version() {
  local out
  out=$("${bare_env[@]}" "PATH=$bare_path" "$1/anglerot-batch" --version) || { echo "anglerot-batch --version failed"; return 1; }
  grep -qw -- "$2" <<<"$out" || { echo "anglerot-batch --version printed '$out', not $2"; return 1; }
}
