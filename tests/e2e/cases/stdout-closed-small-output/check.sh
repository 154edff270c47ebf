# Neither file may have taken descriptor 1 and received the progress records.
cmp -s rotain.pgm "$CASE_DIR/../../../../examples/rotain.pgm" || { echo "rotain.pgm changed"; exit 1; }
