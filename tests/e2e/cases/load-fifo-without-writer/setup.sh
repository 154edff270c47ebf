mkfifo rotain.pgm
