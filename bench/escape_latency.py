#!/usr/bin/env python3
"""How long a lone Escape at the menu takes to end the visit.

The module waits 1000 key polls after an ESC for the rest of a cursor key;
the door makes each empty poll wait about 60 us, so a person's Escape should
end the visit after about 60 ms. Starts zorvane on a pseudo-terminal several
times, passes the title, types ESC and times until the process has exited.

    python3 bench/escape_latency.py [--binary BUILD/zorvane] [--runs 5]
"""
import argparse
import os
import pty
import time

from bench_common import drain, find_binary, module_dir

def one_run(binary, work):
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(binary, ["zorvane", "-m", work, "--pause-scale", "0", "--idle-timeout", "0"])
    drain(fd, 0.5)
    os.write(fd, b"\r")
    drain(fd, 0.5)
    t0 = time.perf_counter()
    os.write(fd, b"\x1b")
    while os.waitpid(pid, os.WNOHANG)[0] == 0:
        drain(fd, 0.001)
    os.close(fd)
    return (time.perf_counter() - t0) * 1000


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default=find_binary())
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    work = module_dir(prefix="zorvane-escape-")
    times = [one_run(args.binary, work) for _ in range(args.runs)]
    print("lone ESC at the menu to exit, ms: " + ", ".join(f"{t:.0f}" for t in times))


if __name__ == "__main__":
    main()
