# Run by bench/batch/worker_memory.sh inside gdb: follows the first process the
# batch forks (its first worker; the batch runs on untraced) and, each time
# it reaches a point named in WORKER_MEMORY_POINTS, writes its resident sizes
# from /proc (which do not depend on the machine's load) to
# WORKER_MEMORY_OUT. Points that a build lacks are left pending.
import os
import re

import gdb

FIELDS = ("VmHWM", "VmRSS", "RssAnon", "RssFile")

gdb.execute("set pagination off")
gdb.execute("set confirm off")
gdb.execute("set detach-on-fork on")
gdb.execute("set follow-fork-mode child")
gdb.execute("set breakpoint pending on")
for point in os.environ["WORKER_MEMORY_POINTS"].split(";"):
    gdb.execute("break " + point)

out = open(os.environ["WORKER_MEMORY_OUT"], "w")


def record(event):
    if not isinstance(event, gdb.BreakpointEvent):
        return
    pid = gdb.selected_inferior().pid
    status = open(f"/proc/{pid}/status").read()
    values = dict(re.findall(r"^(\w+):\s+(\d+) kB", status, re.M))
    point = event.breakpoints[0].location.split("::")[-1]
    out.write(f"{pid} {point} " + " ".join(values[f] for f in FIELDS) + "\n")
    out.flush()


gdb.events.stop.connect(record)
gdb.execute("starti")
# The batch, for the caller to wait for once gdb has let it go.
with open(os.environ["WORKER_MEMORY_OUT"] + ".batch", "w") as batch:
    batch.write(f"{gdb.selected_inferior().pid}\n")
while gdb.selected_inferior().pid:
    gdb.execute("continue")
