[ -d rota.in ] || { echo "rota.in is no longer a directory"; exit 1; }
