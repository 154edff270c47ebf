cp "$CASE_DIR/../../../../examples/rotain.pgm" rotain.pgm
ln -s /dev/null rota.in
