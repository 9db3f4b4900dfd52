#!/usr/bin/env python3
"""How much a node costs while its caller does nothing.

Starts zorvane on a pseudo-terminal with a fresh ZORVANE.INI for each
OperatingSystem setting, lets it reach the menu (pressing Enter once if a
title prompt waits), then watches it idle for a while and reports its CPU
share (utime+stime from /proc/PID/stat, and the nanosecond figure from
/proc/PID/schedstat) and its wake-ups per second (voluntary context
switches from /proc/PID/status).

    python3 bench/idle_cpu.py [--binary BUILD/zorvane] [--seconds 10] [--os 0,1,2,3,4,5]
"""
import argparse
import os
import pty
import subprocess
import sys
import threading
import time

from bench_common import find_binary, module_dir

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


def measure(binary, os_setting, seconds):
    work = module_dir(os_setting)
    master, slave = pty.openpty()
    proc = subprocess.Popen(
        [binary, "-m", work, "-E", "utf8", "--pause-scale", "0", "--idle-timeout", "0",
         "--log", os.path.join(work, "ZORVANE.LOG")],
        stdin=slave, stdout=slave, stderr=slave, start_new_session=True, close_fds=True)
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
    if b"ENTER" in seen:  # a title prompt: on to the menu
        os.write(master, b"\r")
        time.sleep(1.5)
    if proc.poll() is not None:
        raise RuntimeError(f"zorvane ended early (status {proc.returncode}): {bytes(seen)[-200:]!r}")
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
    where = "menu" if b"Coin Left" in seen else "prompt"
    return share, precise, (sw1 - sw0) / elapsed, where


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--binary", default=find_binary())
    ap.add_argument("--seconds", type=float, default=10.0)
    ap.add_argument("--os", default="0,1,2,3,4,5")
    args = ap.parse_args()
    if not args.binary or not os.access(args.binary, os.X_OK):
        sys.exit("idle_cpu: no zorvane binary; build it or pass --binary")
    print(f"{args.binary}, {args.seconds:g} s idle at the menu per setting")
    print("OperatingSystem  CPU % (stat)  CPU % (schedstat)  wake-ups/s  waiting at")
    for setting in args.os.split(","):
        share, precise, wakeups, where = measure(args.binary, int(setting), args.seconds)
        precise_text = "n/a" if precise is None else f"{precise:.4f}"
        print(f"{setting:>15}  {share:>12.3f}  {precise_text:>17}  {wakeups:>10.1f}  {where}")


if __name__ == "__main__":
    main()
