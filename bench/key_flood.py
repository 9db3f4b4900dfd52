#!/usr/bin/env python3
"""What a caller flooding keys costs the door.

Starts zorvane on a pseudo-terminal, brings it to the menu, then writes one
pattern of keys at a steady rate (60 KB/s by default) for a while, reading
everything the door sends as a fast terminal would, and reports the door's
CPU time over the flood (/proc/PID/schedstat) and the keys it took (the
pattern's last screen is waited for before the door is asked to quit).

Rows, round by round so a busy moment hits every row alike: each binary
given (--binary, and --baseline for the build to compare with, e.g. main
before a change, built in another worktree) with the screen-switching
floods ("H" and Enter: Help and back; "S" and Enter: High Scores, whose
table is read from its file each time, and back) and with a key that does
nothing at the menu ("Z"), the floor of reading keys at that rate.

    python3 bench/key_flood.py --binary BUILD/zorvane --baseline ../main/BUILD/zorvane
                               [--seconds 10] [--rate 60000] [--runs 3]
"""
import argparse
import os
import pty
import statistics
import subprocess
import sys
import threading
import time

from bench_common import find_binary, module_dir


def cpu_ns(pid):
    with open(f"/proc/{pid}/schedstat") as f:
        return int(f.read().split()[0])


def flood(binary, pattern, seconds, rate):
    work = module_dir(0)
    command = [binary, "-m", work, "-E", "cp437", "--pause-scale", "0", "--user", "Flooding Caller",
               "--log", os.path.join(work, "ZORVANE.LOG")]
    master, slave = pty.openpty()
    proc = subprocess.Popen(command, stdin=slave, stdout=slave, stderr=slave,
                            start_new_session=True, close_fds=True)
    os.close(slave)
    seen = bytearray()
    received = [0]

    def drain():
        while True:
            try:
                chunk = os.read(master, 65536)
            except OSError:
                return
            if not chunk:
                return
            received[0] += len(chunk)
            if b"\x1b[6n" in chunk:
                os.write(master, b"\x1b[24;80R" * chunk.count(b"\x1b[6n"))
            seen.extend(chunk[-4096:])
            del seen[:-8192]

    reader = threading.Thread(target=drain, daemon=True)
    reader.start()
    time.sleep(1.0)
    os.write(master, b"\r")  # past the title
    time.sleep(1.0)
    pid = proc.pid
    ns0, t0 = cpu_ns(pid), time.monotonic()
    chunk = pattern * max(1, int(rate / 100 / len(pattern)))  # 100 writes a second
    sent = 0
    while time.monotonic() - t0 < seconds:
        os.write(master, chunk)
        sent += len(chunk)
        target = t0 + sent / rate
        delay = target - time.monotonic()
        if delay > 0:
            time.sleep(delay)
    flood_end = time.monotonic()
    # The door catches up: its CPU time until it has taken every key.
    last = -1
    while True:
        time.sleep(0.2)
        now = cpu_ns(pid)
        if now - last < 2_000_000:  # under 2 ms in 200 ms: caught up
            break
        last = now
    ns1, t1 = cpu_ns(pid), time.monotonic()
    os.write(master, b"q")
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    os.close(master)
    return {"cpu": (ns1 - ns0) / 1e9, "flood": flood_end - t0, "catch_up": t1 - flood_end,
            "sent": sent, "out": received[0], "status": proc.returncode}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--binary", default=find_binary())
    ap.add_argument("--baseline", help="the build to compare with")
    ap.add_argument("--seconds", type=float, default=10.0)
    ap.add_argument("--rate", type=float, default=60000.0, help="bytes a second")
    ap.add_argument("--runs", type=int, default=3)
    args = ap.parse_args()
    binaries = [("baseline", args.baseline)] if args.baseline else []
    binaries.append(("this build", args.binary))
    for _, b in binaries:
        if not b or not os.access(b, os.X_OK):
            sys.exit(f"key_flood: no zorvane binary at {b}")
    rows = []
    for label, b in binaries:
        rows.append((f"{label}: H Enter", b, b"H\r"))
        rows.append((f"{label}: S Enter", b, b"S\r"))
        rows.append((f"{label}: Z (no-op)", b, b"Z"))
    results = {name: [] for name, _, _ in rows}
    for _ in range(args.runs):
        for name, b, pattern in rows:
            results[name].append(flood(b, pattern, args.seconds, args.rate))
    print(f"{args.seconds:g} s of keys at {args.rate:g} B/s per row, median of {args.runs} rounds")
    for label, b in binaries:
        print(f"  {label}: {b}")
    print(f"{'row':<26} {'CPU s':>7} {'% core':>7} {'catch-up s':>10} {'KB in':>8} {'KB out':>9}"
          f" exit")
    for name, _, _ in rows:
        r = results[name]
        cpu = statistics.median(x["cpu"] for x in r)
        wall = statistics.median(x["flood"] + x["catch_up"] for x in r)
        print(f"{name:<26} {cpu:>7.2f} {100 * cpu / wall:>7.1f} "
              f"{statistics.median(x['catch_up'] for x in r):>10.2f} "
              f"{statistics.median(x['sent'] for x in r) / 1000:>8.0f} "
              f"{statistics.median(x['out'] for x in r) / 1000:>9.0f} "
              f"{','.join(str(x['status']) for x in r)}")


if __name__ == "__main__":
    main()
