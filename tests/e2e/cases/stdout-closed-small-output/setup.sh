cp "$CASE_DIR/../../../../examples/rotain.pgm" rotain.pgm
STDOUT=closed
