STDOUT=/dev/full
