#!/usr/bin/env python3
"""How long a lone Escape at the menu takes to end the visit, what it costs,
and whether an arrow key split after its ESC still moves.

The module polls 1000 times after an ESC for the rest of a cursor key; the
door answers that budget with one wait that fits the line: 100 ms, or three
times the round trip its terminal probe measured where that is longer, 1 s
at most. Starts zorvane several times, passes the title, types ESC and times
until the process has exited, counting its wake-ups (voluntary context
switches) and CPU time from the key to the exit. Beside it, in the same
rounds, Quit ('q' with the credit unchanged), which ends the visit with no
wait for a sequence. With --gaps, an arrow (ESC [ D) is also sent split
after its ESC by each gap: "joined" when the visit goes on (the menu moved),
"ended" when the ESC was taken alone and the visit ended.

The line is a pseudo-terminal, or with --line socket an inherited socket
(-S) with --delay-ms added each way by this script, which holds every byte
for that long before the other side sees it (and answers the door's
cursor-position questions as an 80 x 24 terminal at the far end would). A
gap of "rtt" or "2rtt" is once or twice the added round trip: a client
that waits for the ESC's acknowledgement before it sends the rest splits a
key by one round trip.

    python3 bench/escape_latency.py [--binary BUILD/zorvane] [--runs 5] [--os 0]
        [--line pty|socket] [--delay-ms 0] [--gaps 65,80,95,rtt,2rtt]
"""
import argparse
import os
import pty
import select
import socket
import statistics
import subprocess
import time

from bench_common import drain, find_binary, module_dir

PROBE = b"\x1b[6n"
CORNER = b"\x1b[24;80R"


def switches_and_cpu(pid):
    with open(f"/proc/{pid}/status") as f:
        vol = next(int(line.split()[1]) for line in f
                   if line.startswith("voluntary_ctxt_switches:"))
    with open(f"/proc/{pid}/schedstat") as f:  # nanoseconds on the CPU
        return vol, int(f.read().split()[0]) / 1e9


def door_args(work):
    # -E auto: the door asks the terminal on a pty too, and so measures the
    # round trip; the scripts answer.
    return ["-m", work, "--pause-scale", "0", "--idle-timeout", "0",
            "--user", "Escaping Caller", "-E", "auto"]


class PtyLine:
    def __init__(self, binary, work):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execv(binary, ["zorvane"] + door_args(work))

    def send(self, data):
        os.write(self.fd, data)

    def pump(self, seconds):
        drain(self.fd, seconds)

    def close(self):
        os.close(self.fd)


class DelayedSocketLine:
    """A socket to the door whose bytes each way arrive delay seconds late."""

    def __init__(self, binary, work, delay):
        ours, door = socket.socketpair()
        self.sock, self.delay = ours, delay
        self.proc = subprocess.Popen([binary] + door_args(work) + ["-S", str(door.fileno())],
                                     pass_fds=[door.fileno()], stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        door.close()
        self.pid = self.proc.pid
        self.outgoing = []  # (when it reaches the door, bytes)

    def send(self, data, after=0.0):
        """The caller types data after this long; it reaches the door one delay later."""
        self.outgoing.append((time.monotonic() + after + self.delay, data))
        self.outgoing.sort(key=lambda e: e[0])

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while True:
            now = time.monotonic()
            while self.outgoing and self.outgoing[0][0] <= now:
                try:
                    self.sock.sendall(self.outgoing.pop(0)[1])
                except OSError:
                    self.outgoing.clear()
            if now >= end:
                return
            due = min([end] + [e[0] for e in self.outgoing])
            r, _, _ = select.select([self.sock], [], [], max(due - now, 0))
            if not r:
                continue
            try:
                data = self.sock.recv(65536)
            except OSError:
                data = b""
            if not data:
                time.sleep(max(end - time.monotonic(), 0))
                return
            # The question reaches the terminal one delay later, and its
            # answer the door one more.
            for _ in range(data.count(PROBE)):
                self.send(CORNER, after=self.delay)

    def close(self):
        self.sock.close()


def start(binary, work, line, delay):
    door = PtyLine(binary, work) if line == "pty" else DelayedSocketLine(binary, work, delay)
    settle = 0.5 + 4 * delay
    door.pump(settle)
    door.send(b"\r")
    door.pump(settle)
    return door


def exited(pid):
    done, status, usage = os.wait4(pid, os.WNOHANG)
    return usage if done else None


def timed_exit(binary, work, key, line, delay):
    door = start(binary, work, line, delay)
    vol0, cpu0 = switches_and_cpu(door.pid)
    t0 = time.perf_counter()
    door.send(key)
    while (usage := exited(door.pid)) is None:
        door.pump(0.0005)
    took = (time.perf_counter() - t0) * 1000
    door.close()
    cpu = usage.ru_utime + usage.ru_stime - cpu0
    return took, usage.ru_nvcsw - vol0, cpu * 1000


def split_arrow(binary, work, gap, line, delay):
    """True when ESC, then [D gap seconds later, leaves the visit going."""
    door = start(binary, work, line, delay)
    if line == "pty":
        door.send(b"\x1b")
        door.pump(gap)
        door.send(b"[D")
    else:
        door.send(b"\x1b")
        door.send(b"[D", after=gap)
    deadline = time.monotonic() + gap + 2 * delay + 1.5
    joined = True
    while time.monotonic() < deadline:
        if exited(door.pid) is not None:
            joined = False
            break
        door.pump(0.01)
    if joined:
        door.send(b"q")  # the credit is unchanged: Quit ends the visit at once
        while exited(door.pid) is None:
            door.pump(0.01)
    door.close()
    return joined


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default=find_binary())
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--os", type=int, default=0, help="OperatingSystem setting")
    ap.add_argument("--line", choices=["pty", "socket"], default="pty")
    ap.add_argument("--delay-ms", type=float, default=0.0,
                    help="added each way on --line socket")
    ap.add_argument("--gaps", default="",
                    help="comma-separated ms, or rtt / 2rtt: split arrows to send")
    args = ap.parse_args()
    if args.line == "pty" and args.delay_ms:
        raise SystemExit("--delay-ms needs --line socket")
    delay = args.delay_ms / 1000
    work = module_dir(args.os, prefix="zorvane-escape-")
    rows = {"lone ESC": [], "Quit": []}
    for _ in range(args.runs):
        rows["lone ESC"].append(timed_exit(args.binary, work, b"\x1b", args.line, delay))
        rows["Quit"].append(timed_exit(args.binary, work, b"q", args.line, delay))
    where = args.line + (f", {args.delay_ms:g} ms added each way" if args.line == "socket" else "")
    print(f"OperatingSystem {args.os}, {where}, {args.runs} runs, "
          "from the key leaving the caller to the exit (medians):")
    for name, runs in rows.items():
        ms = statistics.median(r[0] for r in runs)
        wakeups = statistics.median(r[1] for r in runs)
        cpu = statistics.median(r[2] for r in runs)
        print(f"  {name:<8} {ms:6.1f} ms ({', '.join(f'{r[0]:.0f}' for r in runs)}), "
              f"{wakeups:.0f} wake-ups, {cpu:.1f} ms CPU")
    for gap in filter(None, args.gaps.split(",")):
        rtt = 2 * args.delay_ms
        ms = {"rtt": rtt, "2rtt": 2 * rtt}.get(gap)
        ms = float(gap) if ms is None else ms
        joined = sum(split_arrow(args.binary, work, ms / 1000, args.line, delay)
                     for _ in range(args.runs))
        print(f"  ESC, [D {ms:g} ms later ({gap}): joined {joined} of {args.runs}")


if __name__ == "__main__":
    main()
