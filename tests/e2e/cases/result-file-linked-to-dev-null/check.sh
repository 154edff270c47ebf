[ -L rota.in ] && [ -c /dev/null ] || exit 1
