cp "$CASE_DIR/../../../../examples/rotain.pgm" rotain.pgm
chmod 555 .
AS_NOBODY=1
