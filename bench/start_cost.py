#!/usr/bin/env python3
"""What a bare start costs: spawns each command in turn, round after round
(so a busy moment hits all alike), with stdout to /dev/null, and prints the
median wall time and CPU time of each, as a multiple of the first's.

    python3 bench/start_cost.py 300 /tmp/one "BUILD-pkg/zorvane --version" ...

For the floor of a start on the shared C++ runtime, compile
baselines/first_byte.c and baselines/first_byte_cxx.cpp and pass them first.
"""
import os
import statistics
import sys
import time


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    rounds = int(sys.argv[1])
    commands = [c.split() for c in sys.argv[2:]]
    runs = [[] for _ in commands]
    devnull = os.open(os.devnull, os.O_WRONLY)
    for _ in range(rounds):
        for i, command in enumerate(commands):
            t0 = time.perf_counter()
            pid = os.posix_spawn(command[0], command, os.environ,
                                 file_actions=[(os.POSIX_SPAWN_DUP2, devnull, 1)])
            _, _, usage = os.wait4(pid, 0)
            runs[i].append(((time.perf_counter() - t0) * 1000,
                            (usage.ru_utime + usage.ru_stime) * 1000))
    wall0 = statistics.median(r[0] for r in runs[0])
    cpu0 = statistics.median(r[1] for r in runs[0])
    for command, r in zip(commands, runs):
        wall = statistics.median(x[0] for x in r)
        cpu = statistics.median(x[1] for x in r)
        print(f"{wall:7.3f} ms wall ({wall / wall0:4.2f} x)  {cpu:7.3f} ms CPU "
              f"({cpu / cpu0:4.2f} x)  {' '.join(command)}")


if __name__ == "__main__":
    main()
