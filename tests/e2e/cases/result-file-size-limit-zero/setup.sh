cp "$CASE_DIR/../../../../examples/rotain.pgm" rotain.pgm
# Standard output to a device and diagnostics through a pipe: the size limit
# binds regular files only, and it must bind rota.in alone.
PREFIX=(bash -o pipefail -c 'prlimit --fsize=0 "$@" 2>&1 >/dev/null | cat >&2' fsize)
STDOUT=/dev/null
