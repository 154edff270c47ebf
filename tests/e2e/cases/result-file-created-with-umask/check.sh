[ "$(stat -c %a rota.in)" = 640 ] || { echo "rota.in has mode $(stat -c %a rota.in), expected 640"; exit 1; }
