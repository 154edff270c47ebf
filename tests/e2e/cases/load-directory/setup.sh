mkdir rotain.pgm
