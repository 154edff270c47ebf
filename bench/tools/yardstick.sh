# Sourced by the loading benchmarks: sets `yardstick` to the path of
# baseline.c in the shared folder ($SHARED, or beside the project), or stops.
yardstick=""
for candidate in "${SHARED:-}" "$root/../shared" /work/shared; do
  if [ -n "$candidate" ] && [ -f "$candidate/bench/baseline.c" ]; then yardstick=$candidate/bench/baseline.c; break; fi
done
[ -n "$yardstick" ] || { echo "baseline.c not found (set SHARED to the shared folder)"; exit 1; }
