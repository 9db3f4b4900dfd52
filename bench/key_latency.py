#!/usr/bin/env python3
"""How soon a node idling at the menu acts on a key.

Starts zorvane on a pseudo-terminal, passes the title, and then, many times
over, lets the node sit idle at the menu for a random moment (so the key
lands somewhere inside a 100 ms idle wait) before typing 6 (move right). The
figure is the time from the write of the key to the first byte of the
highlight moving, as the caller's end of the pty sees it.

    python3 bench/key_latency.py [--binary BUILD/zorvane] [--keys 200] [--os 0]
"""
import argparse
import os
import pty
import random
import select
import statistics
import time

from bench_common import drain, find_binary, module_dir

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default=find_binary())
    ap.add_argument("--keys", type=int, default=200)
    ap.add_argument("--os", type=int, default=0)
    args = ap.parse_args()
    work = module_dir(args.os, prefix="zorvane-latency-")
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(args.binary, ["zorvane", "-m", work, "-E", "utf8", "--idle-timeout", "0"])
    drain(fd, 0.5)
    os.write(fd, b"\r")
    drain(fd, 0.5)
    rnd = random.Random(7)
    times = []
    for _ in range(args.keys):
        drain(fd, rnd.uniform(0.12, 0.3))  # the node is deep in an idle wait again
        t0 = time.perf_counter()
        os.write(fd, b"6")
        r, _, _ = select.select([fd], [], [], 2.0)
        t1 = time.perf_counter()
        if not r:
            raise SystemExit("no answer to a key within 2 s")
        times.append((t1 - t0) * 1000)
        drain(fd, 0.01)
    os.write(fd, b"\x1b")
    os.waitpid(pid, 0)
    times.sort()
    p99 = times[int(len(times) * 0.99) - 1]
    print(f"OperatingSystem {args.os}: {len(times)} keys, key to first byte: "
          f"median {statistics.median(times):.3f} ms, p99 {p99:.3f} ms, max {times[-1]:.3f} ms")


if __name__ == "__main__":
    main()
