cmp -s rotain.pgm "$CASE_DIR/rotain.pgm" || { echo "rotain.pgm changed"; exit 1; }
