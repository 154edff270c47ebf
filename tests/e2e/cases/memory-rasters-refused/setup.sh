# An address space too small for the three rasters. No rotain.pgm either: a run
# that got as far as opening it would fail with status 2 instead.
[ -n "${ANGLEROT_SANITIZED:-}" ] && SKIP="the sanitizers reserve more address space than the limit allows"
PREFIX=(prlimit --as=40000000)
