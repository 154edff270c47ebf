# The data came only after the program was seen waiting in its open.
[ -f watcher-saw-the-wait ]
