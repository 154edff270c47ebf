"""What the Python module adds to a measurement, and what two threads gain.

    PYTHONPATH=build/release/python/site /usr/bin/python3 bench/python/python_cost.py FRAME.pgm ROUNDS

Prints, as JSON, the median seconds of: one measure() call from Python on the
frame (an int32 array, as read_pgm gives it); one thread measuring the frame
and a second one in turn; two threads measuring one each at once; and two
processes measuring one each at once, which shares nothing but the machine
and so bounds what two threads can gain.
bench/library/library_ratios.sh runs it beside the C++ benchmark.
"""
import json
import statistics
import sys
import threading

import anglerot
import numpy as np
from bench_processes import Processes, timed



def main():
    frame, rounds = sys.argv[1], int(sys.argv[2])
    first = anglerot.read_pgm(frame)
    # A second frame as large, not the same array: its mirror image.
    second = np.ascontiguousarray(first[:, ::-1])

    def one_thread():
        anglerot.measure(first)
        anglerot.measure(second)

    def two_threads():
        threads = [threading.Thread(target=anglerot.measure, args=(image,)) for image in (first, second)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()

    processes = Processes([lambda image=image: anglerot.measure(image) is not None for image in (first, second)],
                          rounds)
    single, alone, together, apart = [], [], [], []
    for _ in range(rounds):
        single.append(timed(lambda: anglerot.measure(first)))
        alone.append(timed(one_thread))
        together.append(timed(two_threads))
        apart.append(timed(processes.round))
    processes.close()
    print(json.dumps({"python_call": statistics.median(single), "one_thread_both": statistics.median(alone),
                      "two_threads": statistics.median(together), "two_processes": statistics.median(apart),
                      "rounds": rounds}))


if __name__ == "__main__":
    main()
