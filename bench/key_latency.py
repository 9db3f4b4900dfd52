#!/usr/bin/env python3
"""How soon a node idling at the menu acts on a key.

Starts zorvane on a pseudo-terminal, passes the title, and then, many times
over, lets the node sit idle at the menu for a random moment before typing
6 (move right). The figure is the time from the write of the key to the
first byte of the highlight moving, as the caller's end of the pty sees it.
Beside it, key for key in the same run, a C program blocked in poll() on
its own pty that echoes the key: the least any program can answer in.

    python3 bench/key_latency.py [--binary BUILD/zorvane] [--keys 200] [--os 0]
"""
import argparse
import os
import pty
import random
import select
import statistics
import time

from bench_common import baseline, drain, find_binary, module_dir


def spawn(argv):
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(argv[0], argv)
    return pid, fd


def answer_ms(fd, key):
    t0 = time.perf_counter()
    os.write(fd, key)
    r, _, _ = select.select([fd], [], [], 2.0)
    t1 = time.perf_counter()
    if not r:
        raise SystemExit("no answer to a key within 2 s")
    drain(fd, 0.01)
    return (t1 - t0) * 1000


def summary(times):
    times = sorted(times)
    p99 = times[max(0, int(len(times) * 0.99) - 1)]
    return (f"median {statistics.median(times):.3f} ms, p99 {p99:.3f} ms, "
            f"max {times[-1]:.3f} ms")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default=find_binary())
    ap.add_argument("--keys", type=int, default=200)
    ap.add_argument("--os", type=int, default=0)
    args = ap.parse_args()
    work = module_dir(args.os, prefix="zorvane-latency-")
    pid, fd = spawn([args.binary, "-m", work, "-E", "utf8", "--idle-timeout", "0",
                     "--user", "Quick Caller"])
    echo_pid, echo_fd = spawn([baseline("poll_idle"), "-1"])
    drain(fd, 0.5)
    drain(echo_fd, 0.1)
    os.write(fd, b"\r")
    drain(fd, 0.5)
    rnd = random.Random(7)
    door, echo = [], []
    for _ in range(args.keys):
        drain(fd, rnd.uniform(0.12, 0.3))  # both sit idle again
        door.append(answer_ms(fd, b"6"))
        echo.append(answer_ms(echo_fd, b"6"))
    os.write(fd, b"\x1b")
    os.waitpid(pid, 0)
    os.kill(echo_pid, 9)
    os.waitpid(echo_pid, 0)
    print(f"{len(door)} keys, key to first byte, idle at the menu:")
    print(f"  zorvane (OperatingSystem {args.os}): {summary(door)}")
    print(f"  poll(-1) echo:                {summary(echo)}")
    print(f"  ratio of the medians: {statistics.median(door) / statistics.median(echo):.2f}")


if __name__ == "__main__":
    main()
