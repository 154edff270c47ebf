# One line of 1,000,000,001 bytes (a sparse file: zero bytes, no line feed).
truncate -s 1000000001 rotain.pgm
