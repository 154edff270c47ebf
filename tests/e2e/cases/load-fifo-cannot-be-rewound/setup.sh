# A named pipe with enough lines for the first record and the comment scan;
# the scan reads them, and the rewind that follows is refused.
mkfifo rotain.pgm
lines="P2"
for i in $(seq 1 60); do lines="$lines
1 2 3"; done
# The writer waits for the program to open the pipe; both give up in time.
timeout 60 sh -c 'printf "%s\n" "$1" > rotain.pgm' sh "$lines" </dev/null >/dev/null 2>&1 &
PREFIX=(timeout 60)
