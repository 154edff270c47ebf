cp "$CASE_DIR/../../../../examples/rotain.pgm" rotain.pgm
chmod 444 rota.in
AS_NOBODY=1
