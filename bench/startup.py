#!/usr/bin/env python3
"""How long a door takes from exec to the first byte of its title.

Runs zorvane on a pseudo-terminal (80 x 24, a name given with --user) and,
round by round beside it, a C program that only writes one byte and a C++
one that loads the shared C++ runtime first (the floor of any start that
links the runtime as a distribution does), and times each from the spawn to the first byte on the caller's side of the pty. Then
one run under strace says what the door did before that byte: how many
system calls, how often ZORVANE.INI was opened, whether the user database
was read.

    python3 bench/startup.py [--binary BUILD/zorvane] [--before OTHER/zorvane] [--runs 30]
                             [--package-flags]

--package-flags builds the two baselines with the Debian package's compiler
and linker flags (dpkg-buildflags, hardening=+all), to set beside a door
built as the package is.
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

from bench_common import baseline, drain, find_binary, module_dir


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
    return (t1 - t0) * 1000, (usage.ru_utime + usage.ru_stime) * 1000, usage.ru_minflt


def private_dirty(command):
    """The kB a door has written of its own memory once its title is out
    (relocated data, heap, stack): what one more node costs the machine."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    actions = [(os.POSIX_SPAWN_DUP2, slave, 0), (os.POSIX_SPAWN_DUP2, slave, 1),
               (os.POSIX_SPAWN_DUP2, slave, 2), (os.POSIX_SPAWN_CLOSE, master)]
    pid = os.posix_spawn(command[0], command, os.environ, file_actions=actions, setsid=True)
    os.close(slave)
    drain(master, 0.3)
    with open(f"/proc/{pid}/smaps_rollup") as f:
        kb = next(int(line.split()[1]) for line in f if line.startswith("Private_Dirty:"))
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    os.close(master)
    return kb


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
    # The door writes to the caller through its own descriptor of the
    # terminal, opened on /proc/self/fd/1: a write to either is the first.
    caller = {"1"}
    with open(log) as f:
        for line in f:
            call = re.sub(r"^\d+\s+", "", line)
            if call.startswith(("+++", "---")):
                continue
            calls.append(call)
            opened = re.match(r'openat\(AT_FDCWD, "/proc/self/fd/1", .*\) = (\d+)', call)
            if opened:
                caller.add(opened.group(1))
            written = re.match(r"write\((\d+),", call)
            if written and written.group(1) in caller:
                break
    ini = sum(1 for c in calls if "ZORVANE.INI" in c and re.match(r"open", c))
    passwd = any(re.search(r"/etc/(passwd|nsswitch\.conf)|libnss_", c) for c in calls)
    return len(calls), ini, passwd


def door_command(binary):
    work = module_dir()
    return [os.path.abspath(binary), "-m", work + "/", "--user", "Quick Caller", "--pause-scale",
            "0", "--idle-timeout", "0", "--log", os.path.join(work, "ZORVANE.LOG")]


def left_as_a_visit_leaves(work):
    """A door ended by SIGKILL leaves its caller's name in the node's lock
    file, which the next start then truncates, on a file system mounted
    with discard a block given back to the disk on the start's time; a
    visit that ends empties the file itself, so every start is timed as
    the one after a finished visit."""
    lock = os.path.join(work, "ZORVANE.N1.LCK")
    if os.path.exists(lock):
        os.truncate(lock, 0)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--binary", default=find_binary())
    ap.add_argument("--before", help="another zorvane (the previous main's), timed in turn")
    ap.add_argument("--runs", type=int, default=30)
    ap.add_argument("--package-flags", action="store_true",
                    help="build the baselines with the Debian package's flags")
    args = ap.parse_args()
    for binary in (args.binary, args.before):
        if binary is not None and not os.access(binary, os.X_OK):
            sys.exit("startup: no zorvane binary; build it or pass --binary")
    if not args.binary:
        sys.exit("startup: no zorvane binary; build it or pass --binary")
    door = door_command(args.binary)
    rows = [("C program", [baseline("first_byte", args.package_flags)]),
            ("C++, shared runtime", [baseline("first_byte_cxx", args.package_flags)]),
            ("zorvane", door)]
    if args.before:
        rows.append(("zorvane before", door_command(args.before)))
    runs = [[] for _ in rows]
    for _ in range(args.runs):  # alternating, so a busy moment hits all alike
        for (_, command), row in zip(rows, runs):
            row.append(time_to_first_byte(command))
            if "-m" in command:
                left_as_a_visit_leaves(command[command.index("-m") + 1])
    for i, what in ((0, "exec to first byte (wall)"), (1, "CPU time of the process")):
        times = [[r[i] for r in row] for row in runs]
        print(f"{what}, {args.runs} runs each, alternating")
        for (name, _), row in zip(rows, times):
            print(f"  {name + ':':22}{summary(row)}")
        for (name, _), row in list(zip(rows, times))[1:]:
            print(f"  {name} / C: ratio of the medians "
                  f"{statistics.median(row) / statistics.median(times[0]):.2f}"
                  f", of the minima {min(row) / max(min(times[0]), 1e-3):.2f}")
    print("minor page faults, median: " +
          ", ".join(f"{name} {statistics.median(r[2] for r in row):.0f}"
                    for (name, _), row in zip(rows, runs)))
    print("memory written per node at the title (Private_Dirty): " +
          ", ".join(f"{name} {private_dirty(command)} kB" for name, command in rows[2:]))
    traced = trace(door)
    if traced:
        calls, ini, passwd = traced
        print(f"up to the first write (strace): {calls} system calls, ZORVANE.INI opened "
              f"{ini} times, user database read: {'yes' if passwd else 'no'}")


if __name__ == "__main__":
    main()
