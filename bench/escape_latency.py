#!/usr/bin/env python3
"""How long a lone Escape at the menu takes to end the visit, and what it costs.

The module polls 1000 times after an ESC for the rest of a cursor key; the
door answers that budget with one wait of about 60 ms, so a person's Escape
ends the visit after about that long. Starts zorvane on a pseudo-terminal
several times, passes the title, types ESC and times until the process has
exited, counting its wake-ups (voluntary context switches) and CPU time from
the key to the exit. Beside it, in the same rounds, Quit ('q' with the credit
unchanged), which ends the visit with no wait for a sequence.

    python3 bench/escape_latency.py [--binary BUILD/zorvane] [--runs 5] [--os 0]
"""
import argparse
import os
import pty
import statistics
import time

from bench_common import drain, find_binary, module_dir


def switches_and_cpu(pid):
    with open(f"/proc/{pid}/status") as f:
        vol = next(int(line.split()[1]) for line in f
                   if line.startswith("voluntary_ctxt_switches:"))
    with open(f"/proc/{pid}/schedstat") as f:  # nanoseconds on the CPU
        return vol, int(f.read().split()[0]) / 1e9


def one_run(binary, work, key):
    pid, fd = pty.fork()
    if pid == 0:
        os.execv(binary, ["zorvane", "-m", work, "--pause-scale", "0", "--idle-timeout", "0",
                          "--user", "Escaping Caller", "-E", "utf8"])
    drain(fd, 0.5)
    os.write(fd, b"\r")
    drain(fd, 0.5)
    vol0, cpu0 = switches_and_cpu(pid)
    t0 = time.perf_counter()
    os.write(fd, key)
    while True:
        done, status, usage = os.wait4(pid, os.WNOHANG)
        if done:
            break
        drain(fd, 0.0005)
    took = (time.perf_counter() - t0) * 1000
    os.close(fd)
    cpu = usage.ru_utime + usage.ru_stime - cpu0
    return took, usage.ru_nvcsw - vol0, cpu * 1000


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default=find_binary())
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--os", type=int, default=0, help="OperatingSystem setting")
    args = ap.parse_args()
    work = module_dir(args.os, prefix="zorvane-escape-")
    rows = {"lone ESC": [], "Quit": []}
    for _ in range(args.runs):
        rows["lone ESC"].append(one_run(args.binary, work, b"\x1b"))
        rows["Quit"].append(one_run(args.binary, work, b"q"))
    print(f"OperatingSystem {args.os}, {args.runs} runs, key at the menu to exit (medians):")
    for name, runs in rows.items():
        ms = statistics.median(r[0] for r in runs)
        wakeups = statistics.median(r[1] for r in runs)
        cpu = statistics.median(r[2] for r in runs)
        print(f"  {name:<8} {ms:6.1f} ms ({', '.join(f'{r[0]:.0f}' for r in runs)}), "
              f"{wakeups:.0f} wake-ups, {cpu:.1f} ms CPU")


if __name__ == "__main__":
    main()
