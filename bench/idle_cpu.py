#!/usr/bin/env python3
"""How much a node costs while its caller does nothing.

Starts zorvane on a pseudo-terminal with a fresh ZORVANE.INI for each
OperatingSystem setting, lets it reach the menu (pressing Enter once if a
title prompt waits), then watches it idle for a while and reports its CPU
share (utime+stime from /proc/PID/stat, and the nanosecond figure from
/proc/PID/schedstat) and its wake-ups per second (voluntary context
switches from /proc/PID/status).

Beside it, in the same rounds, two C programs that block in poll() on the
same kind of pty: with no timeout (the floor: no wake-up at all) and with a
100 ms one.

    python3 bench/idle_cpu.py [--binary BUILD/zorvane] [--seconds 5] [--os 0,5]
                              [--idle-timeout 0,300] [--runs 3]
"""
import argparse
import os
import pty
import subprocess
import statistics
import sys
import threading
import time

from bench_common import baseline, find_binary, module_dir


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def cpu_ns(pid):
    try:
        with open(f"/proc/{pid}/schedstat") as f:
            return int(f.read().split()[0])
    except OSError:
        return None


def voluntary_switches(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    raise RuntimeError("no voluntary_ctxt_switches")


def measure(command, seconds, press_enter):
    """Runs command on a pty, brings it to where it idles, then watches it."""
    master, slave = pty.openpty()
    proc = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=slave,
                            start_new_session=True, close_fds=True)
    os.close(slave)
    seen = bytearray()

    def drain():
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                return
            if not chunk:
                return
            seen.extend(chunk)

    reader = threading.Thread(target=drain, daemon=True)
    reader.start()
    time.sleep(1.5)
    if press_enter and b"ENTER" in seen:  # a title prompt: on to the menu
        os.write(master, b"\r")
        time.sleep(1.5)
    if proc.poll() is not None:
        raise RuntimeError(f"{command[0]} ended early (status {proc.returncode}): "
                           f"{bytes(seen)[-200:]!r}")
    pid = proc.pid
    t0, ticks0, ns0, sw0 = time.monotonic(), cpu_ticks(pid), cpu_ns(pid), voluntary_switches(pid)
    time.sleep(seconds)
    t1, ticks1, ns1, sw1 = time.monotonic(), cpu_ticks(pid), cpu_ns(pid), voluntary_switches(pid)
    proc.kill()
    proc.wait()
    os.close(master)
    elapsed = t1 - t0
    tick = os.sysconf("SC_CLK_TCK")
    share = 100.0 * (ticks1 - ticks0) / tick / elapsed
    precise = None if ns0 is None else 100.0 * (ns1 - ns0) / 1e9 / elapsed
    where = "menu" if b"Coin Left" in seen else ("prompt" if press_enter else "poll")
    return share, precise, (sw1 - sw0) / elapsed, where


def zorvane_command(binary, os_setting, idle_timeout):
    work = module_dir(os_setting)
    return [binary, "-m", work, "-E", "utf8", "--pause-scale", "0", "--idle-timeout",
            str(idle_timeout), "--user", "Idle Caller", "--log", os.path.join(work, "ZORVANE.LOG")]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--binary", default=find_binary())
    ap.add_argument("--seconds", type=float, default=5.0)
    ap.add_argument("--os", default="0,5", help="OperatingSystem settings, e.g. 0,1,2,3,4,5")
    ap.add_argument("--idle-timeout", default="0,300", help="--idle-timeout values to try")
    ap.add_argument("--runs", type=int, default=3, help="rounds; the figures are medians")
    args = ap.parse_args()
    if not args.binary or not os.access(args.binary, os.X_OK):
        sys.exit("idle_cpu: no zorvane binary; build it or pass --binary")
    rows = [("poll(-1)", [baseline("poll_idle"), "-1"], False),
            ("poll(100 ms)", [baseline("poll_idle"), "100"], False)]
    for timeout in args.idle_timeout.split(","):
        for setting in args.os.split(","):
            rows.append((f"zorvane OS {setting}, idle {timeout} s",
                         zorvane_command(args.binary, int(setting), int(timeout)), True))
    results = {name: [] for name, _, _ in rows}
    for _ in range(args.runs):  # round by round, so a busy moment hits every row alike
        for name, command, enter in rows:
            results[name].append(measure(command, args.seconds, enter))
    print(f"{args.binary}, {args.seconds:g} s idle per row, median of {args.runs} rounds")
    print(f"{'what':<26}  CPU % (stat)  CPU % (schedstat)  wake-ups/s  vs poll(-1)  waiting at")
    base = statistics.median(r[2] for r in results["poll(-1)"])
    for name, _, _ in rows:
        runs = results[name]
        share = statistics.median(r[0] for r in runs)
        precise = [r[1] for r in runs if r[1] is not None]
        precise_text = f"{statistics.median(precise):.4f}" if precise else "n/a"
        wakeups = statistics.median(r[2] for r in runs)
        extra = f"{wakeups - base:+.2f}/s"
        print(f"{name:<26}  {share:>12.3f}  {precise_text:>17}  {wakeups:>10.2f}  {extra:>11}  "
              f"{runs[-1][3]}")


if __name__ == "__main__":
    main()
