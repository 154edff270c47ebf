# The writer starts only once the program waits in its open, so the case does
# not depend on which process runs first. A reader waiting in the open of a
# named pipe already counts as its reader: until then an open for writing
# that must not wait is refused with ENXIO.
mkfifo rotain.pgm
lines="P2"
for i in $(seq 1 60); do lines="$lines
1 2 3"; done
timeout 60 /usr/bin/python3 -c '
import errno, fcntl, os, sys, time
while True:
    try:
        fd = os.open("rotain.pgm", os.O_WRONLY | os.O_NONBLOCK)
        break
    except OSError as e:
        if e.errno != errno.ENXIO:
            raise
        time.sleep(0.01)
open("watcher-saw-the-wait", "w").write("seen\n")
fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) & ~os.O_NONBLOCK)
os.write(fd, (sys.argv[1] + "\n").encode())
os.close(fd)' "$lines" </dev/null >/dev/null 2>&1 &
PREFIX=(timeout 60)
