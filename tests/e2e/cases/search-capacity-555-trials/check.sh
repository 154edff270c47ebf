out=$OUTPUTS/stdout
[ "$(wc -l <"$out")" = 2222 ] || { echo "expected 2222 lines"; exit 1; }
[ "$(head -n 1 "$out")" = " Reading AOD data..." ] || exit 1
[ "$(grep -c '^ Colonne maximale= 30$' "$out")" = 555 ] || { echo "expected 555 trials at column 30"; exit 1; }
[ "$(grep -c '^ Angle recu = ' "$out")" = 1665 ] || { echo "expected three turns per trial"; exit 1; }
[ "$(sed -n 2,5p "$out")" = "$(printf ' Colonne maximale= 30\n Angle recu =  1.7188733  deg.\n Angle recu =  2.57831  deg.\n Angle recu =  0.8594366  deg.')" ] || exit 1
[ "$(tail -n 1 "$out")" = " Le nombre d'iterations pour converger= 555" ] || exit 1
[ "$(wc -c <"$out")" = 63101 ] || { echo "expected 63101 bytes"; exit 1; }
