#!/usr/bin/env python3
"""How long a door takes from exec to the first byte of its title.

Runs zorvane on a pseudo-terminal (80 x 24, a name given with --user) and,
round by round beside it, a C program that only writes one byte and a C++
one that loads the shared C++ runtime first (the floor of any start that
links the runtime as a distribution does), and times each from the spawn to the first byte on the caller's side of the pty. Then
one run under strace says what the door did before that byte: how many
system calls, how often ZORVANE.INI was opened, whether the user database
was read.

    python3 bench/startup.py [--binary BUILD/zorvane] [--runs 30]
"""
import argparse
import fcntl
import os
import pty
import re
import select
import shutil
import statistics
import struct
import subprocess
import sys
import termios
import time

from bench_common import baseline, find_binary, module_dir


def time_to_first_byte(command):
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    actions = [(os.POSIX_SPAWN_DUP2, slave, 0), (os.POSIX_SPAWN_DUP2, slave, 1),
               (os.POSIX_SPAWN_DUP2, slave, 2), (os.POSIX_SPAWN_CLOSE, master)]
    t0 = time.perf_counter()
    pid = os.posix_spawn(command[0], command, os.environ, file_actions=actions, setsid=True)
    ready, _, _ = select.select([master], [], [], 5.0)
    t1 = time.perf_counter()
    os.close(slave)
    if not ready:
        raise SystemExit(f"{command[0]}: no byte within 5 s")
    os.kill(pid, 9)
    _, _, usage = os.wait4(pid, 0)
    os.close(master)
    # The CPU time, which the machine's other work does not stretch as it
    # does the wall time (it runs on a little past the first byte).
    return (t1 - t0) * 1000, (usage.ru_utime + usage.ru_stime) * 1000


def summary(times):
    return f"min {min(times):.2f}  median {statistics.median(times):.2f}  max {max(times):.2f} ms"


def trace(command):
    """What the door did up to its first write to the caller, from strace."""
    strace = shutil.which("strace")
    if strace is None:
        return None
    log = os.path.join(module_dir(prefix="zorvane-strace-"), "trace")
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    proc = subprocess.Popen([strace, "-f", "-o", log] + command, stdin=slave, stdout=slave,
                            stderr=slave, start_new_session=True)
    os.close(slave)
    select.select([master], [], [], 5.0)
    time.sleep(0.3)
    proc.kill()
    proc.wait()
    os.close(master)
    calls = []
    with open(log) as f:
        for line in f:
            call = re.sub(r"^\d+\s+", "", line)
            if call.startswith(("+++", "---")):
                continue
            calls.append(call)
            if re.match(r"write\(1,", call):
                break
    ini = sum(1 for c in calls if "ZORVANE.INI" in c and re.match(r"open", c))
    passwd = any(re.search(r"/etc/(passwd|nsswitch\.conf)|libnss_", c) for c in calls)
    return len(calls), ini, passwd


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--binary", default=find_binary())
    ap.add_argument("--runs", type=int, default=30)
    args = ap.parse_args()
    if not args.binary or not os.access(args.binary, os.X_OK):
        sys.exit("startup: no zorvane binary; build it or pass --binary")
    binary = os.path.abspath(args.binary)
    work = module_dir()
    door = [binary, "-m", work + "/", "--user", "Quick Caller", "--pause-scale", "0",
            "--idle-timeout", "0", "--log", os.path.join(work, "ZORVANE.LOG")]
    floor = [baseline("first_byte")]
    cxx_floor = [baseline("first_byte_cxx")]
    door_runs, floor_runs, cxx_runs = [], [], []
    for _ in range(args.runs):  # alternating, so a busy moment hits all alike
        floor_runs.append(time_to_first_byte(floor))
        cxx_runs.append(time_to_first_byte(cxx_floor))
        door_runs.append(time_to_first_byte(door))
    for i, what in ((0, "exec to first byte (wall)"), (1, "CPU time of the process")):
        floor_times = [r[i] for r in floor_runs]
        cxx_times = [r[i] for r in cxx_runs]
        door_times = [r[i] for r in door_runs]
        print(f"{what}, {args.runs} runs each, alternating")
        print(f"  C program:            {summary(floor_times)}")
        print(f"  C++, shared runtime:  {summary(cxx_times)}")
        print(f"  zorvane:              {summary(door_times)}")
        for name, times in (("C++ floor", cxx_times), ("zorvane", door_times)):
            print(f"  {name} / C: ratio of the medians "
                  f"{statistics.median(times) / statistics.median(floor_times):.2f}"
                  f", of the minima {min(times) / max(min(floor_times), 1e-3):.2f}")
    traced = trace(door)
    if traced:
        calls, ini, passwd = traced
        print(f"up to the first write (strace): {calls} system calls, ZORVANE.INI opened "
              f"{ini} times, user database read: {'yes' if passwd else 'no'}")


if __name__ == "__main__":
    main()
