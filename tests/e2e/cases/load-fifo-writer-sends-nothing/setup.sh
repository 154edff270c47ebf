mkfifo rotain.pgm
# The writer's open waits for the program's, and the program's for the
# writer's: the order in which they start does not matter.
timeout 60 sh -c ': > rotain.pgm' </dev/null >/dev/null 2>&1 &
PREFIX=(timeout 60)
