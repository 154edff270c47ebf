# The progress record, written out by the fatal stop while "rotain.pgm" is
# open, must not land in it.
cmp -s rotain.pgm "$CASE_DIR/rotain.pgm" || { echo "rotain.pgm changed:"; head -c 200 rotain.pgm | od -c | head; exit 1; }
