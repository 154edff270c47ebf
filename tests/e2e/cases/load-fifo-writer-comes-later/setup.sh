# The writer starts only after the program is seen waiting for one, so the case
# does not depend on which process runs first.
mkfifo rotain.pgm
lines="P2"
for i in $(seq 1 60); do lines="$lines
1 2 3"; done
timeout 60 bash -c '
  waiting() {  # a process of this directory blocked in the open of a pipe
    for p in /proc/[0-9]*; do
      [ "$(readlink "$p/cwd" 2>/dev/null)" = "$PWD" ] &&
        [ "$(cat "$p/wchan" 2>/dev/null)" = wait_for_partner ] && return 0
    done
    return 1
  }
  until waiting; do sleep 0.01; done
  echo seen > watcher-saw-the-wait
  printf "%s\n" "$1" > rotain.pgm' bash "$lines" </dev/null >/dev/null 2>&1 &
PREFIX=(timeout 60)
