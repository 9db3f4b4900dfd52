#!/usr/bin/env python3
"""Many telnet or rlogin callers at once through socat, each a real zorvane on its own node.

Starts `socat TCP-LISTEN:PORT,fork` on loopback with `--node auto`, connects
--callers telnet clients at once, and plays each one a scripted visit: Enter
at the title, Insert Coin, Play, Quit, Enter at the score table. Every caller
waits at the machine screen until all have reached it, so all of them are
held at once; then the activity file must show every node in use, each on its
own slot. At the end it checks that every door process has ended, that the
score table is the ten best of everything recorded, and that the activity
file is empty again, and prints the figures: callers held at once, key-to-
screen times, memory per node. Loopback only; bounded by --callers and
--timeout. Exit status 0 when every check held.

With --rlogin the door is a door server (--rlogin, MEMBERS.INI of --bbses
member BBSes, each admitted by a secret and the loopback address): caller i
comes from BBS i mod --bbses, and each BBS's ten best in ZORVANE.BBS must
be the ten best of that BBS's recorded scores, besides the overall table.
"""

import argparse
import asyncio
import glob
import os
import random
import re
import resource
import shutil
import signal
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time

from bench_common import baseline, find_binary

INI = ("OperatingSystem = 0\r\nStartCredit = 100\r\nMinimumCredit = 10\r\n"
       "MaximumCredit = 50\r\nMaximumToWin = 5000\r\nResetMachine = No\r\nAliasMode = No\r\n")
START_CREDIT = 100
STAKE = 10
SLOT = 31
IAC = 0xFF
# What each visit opens with: set by main for --rlogin.
PROTOCOL = {"rlogin": False, "bbses": 5, "stagger": 0.0, "random": None}


def bbs_tag(index):
    return "BB%d" % (index % PROTOCOL["bbses"])


class Screen:
    """Just enough of an ANSI terminal for the door's output: cursor
    positioning, clears, erase to end of line, forward moves; SGR ignored.
    Cells hold CP437 bytes, read back as Latin-1 text."""

    TOKEN = re.compile(rb"\x1b\[[0-9;?]*[@-~]|\x1b[^\[]|\xff[\xfb-\xfe][\x00-\xff]"
                       rb"|\xff[\x00-\xfa\xff]|[\r\n\x07\x00]|[^\x1b\xff\r\n\x07\x00]+", re.S)

    def __init__(self):
        self.cells = [[0x20] * 80 for _ in range(24)]
        self.x = self.y = 0
        self.pending = b""  # a sequence cut off at the end of a read

    def feed(self, data):
        # Token by token, not byte by byte: the client must not be what a
        # run of 200 callers measures.
        buf = self.pending + data
        pos = 0
        while pos < len(buf):
            m = self.TOKEN.match(buf, pos)
            if m is None:
                break
            tok = m.group()
            pos = m.end()
            first = tok[0]
            if first == 0x1B:
                if len(tok) > 2:
                    self.csi(tok[2:-1].decode("latin-1"), chr(tok[-1]))
            elif first == IAC:
                if tok == b"\xff\xff":
                    self.text(b"\xff")
            elif tok == b"\r":
                self.x = 0
            elif tok == b"\n":
                self.linefeed()
            elif tok in (b"\x07", b"\x00"):
                pass
            else:
                self.text(tok)
        self.pending = buf[pos:]

    def text(self, run):
        while run:
            if self.x >= 80:
                self.x = 0
                self.linefeed()
            n = min(80 - self.x, len(run))
            self.cells[self.y][self.x:self.x + n] = run[:n]
            self.x += n
            run = run[n:]

    def linefeed(self):
        if self.y == 23:
            self.cells.pop(0)
            self.cells.append([0x20] * 80)
        else:
            self.y += 1

    def csi(self, params, final):
        nums = [int(p) if p.isdigit() else 0 for p in params.split(";")] if params else []
        n = nums[0] if nums and nums[0] > 0 else 1
        if final in "Hf":
            row = nums[0] if len(nums) > 0 and nums[0] > 0 else 1
            col = nums[1] if len(nums) > 1 and nums[1] > 0 else 1
            self.y, self.x = min(row, 24) - 1, min(col, 80) - 1
        elif final == "J":
            self.cells = [[0x20] * 80 for _ in range(24)]
        elif final == "K":
            for i in range(self.x, 80):
                self.cells[self.y][i] = 0x20
        elif final == "C":
            self.x = min(self.x + n, 79)
        elif final == "D":
            self.x = max(self.x - n, 0)
        elif final == "A":
            self.y = max(self.y - n, 0)
        elif final == "B":
            self.y = min(self.y + n, 23)

    def row(self, y):
        return bytes(self.cells[y - 1]).decode("latin-1")

    def find(self, text):
        return any(text in self.row(y) for y in range(1, 25))

    def counter(self, x):
        text = self.row(5)[x - 1:x + 4].strip()
        return int(text) if text.isdigit() else -1


class Caller:
    def __init__(self, index):
        self.index = index
        self.name = None
        self.screen = Screen()
        self.reader = self.writer = None
        self.closed = False
        self.credit = None
        self.recorded = False
        self.bbs = None
        self.key_times = []  # seconds from a key to the screen showing its effect
        self.first_bytes = []  # seconds from a key to the first byte back
        self.key_names = []
        self.steps = [bytearray()]  # what came back: the title, then after each key
        self.error = None
        self.quit_sent = self.table_shown = None  # the Quit key sent, its table shown

    async def read_until(self, done, deadline, sent=None):
        while not done():
            if self.closed:
                return False
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            try:
                data = await asyncio.wait_for(self.reader.read(65536), left)
            except asyncio.TimeoutError:
                return False
            if not data:
                self.closed = True
                return done()
            if sent is not None:
                self.first_bytes.append(time.monotonic() - sent)
                sent = None
            self.steps[-1] += data
            self.screen.feed(data)
        return True

    async def key(self, key, done, deadline, what):
        self.steps.append(bytearray())
        sent = time.monotonic()
        self.writer.write(key)
        await self.writer.drain()
        if not await self.read_until(done, deadline, sent):
            raise RuntimeError(f"caller {self.index}: {what} never came" +
                               (" (line closed)" if self.closed else ""))
        self.key_times.append(time.monotonic() - sent)
        self.key_names.append(what)


async def visit(caller, port, barrier, deadline):
    s = caller.screen
    try:
        caller.reader, caller.writer = await asyncio.open_connection("127.0.0.1", port)
        caller.name = "Caller %d" % caller.writer.get_extra_info("sockname")[1]
        enter = b"\xff\xfb\x1f\r\x00"  # Enter as CR NUL, with an option request before it
        if PROTOCOL["rlogin"]:
            # A gateway's handshake: the member's secret, [TAG]alias with
            # '-' for the blank, the terminal; a window-size message with
            # the Enter.
            caller.bbs = bbs_tag(caller.index)
            caller.writer.write(b"\0secret-%s\0[%s]%s\0ansi-bbs/38400\0" % (
                caller.bbs.encode(), caller.bbs.encode(), caller.name.replace(" ", "-").encode()))
            enter = b"\xff\xffss\x00\x18\x00\x50\x00\x00\x00\x00\r"
        if not await caller.read_until(lambda: s.find("ENTER"), deadline):
            raise RuntimeError(f"caller {caller.index}: no title (closed={caller.closed})")
        await caller.key(enter,
                         lambda: s.find("Coin Left") and s.counter(45) == START_CREDIT
                         and s.counter(64) == 0, deadline, "the machine screen")
        await barrier.wait()
        if PROTOCOL["stagger"] > 0:
            # Not together: each caller goes on after its own pause.
            await asyncio.sleep(PROTOCOL["random"].uniform(0, PROTOCOL["stagger"]))
        await caller.key(b"i", lambda: s.counter(64) == STAKE, deadline, "the insert")
        await caller.key(b"p", lambda: s.counter(64) == 0 and "\xec Play \xec" in s.row(20),
                         deadline, "the play's end")
        caller.credit = s.counter(45)
        if caller.credit != START_CREDIT:
            caller.quit_sent = time.monotonic()
            await caller.key(b"q", lambda: "Name" in s.row(8) and "ENTER" in s.row(23),
                             deadline, "the score table")
            caller.table_shown = time.monotonic()
            caller.recorded = True
            await caller.key(b"\r\n", lambda: caller.closed, deadline, "the end of the visit")
        else:
            await caller.key(b"q", lambda: caller.closed, deadline, "the end of the visit")
    except Exception as e:  # noqa: BLE001 - every failure is reported, per caller
        caller.error = str(e) or type(e).__name__
        barrier.abort()
    finally:
        if caller.writer is not None:
            caller.writer.close()


class Barrier:
    """All callers wait here until every one has arrived, then the check
    that runs while all are held, then all go on."""

    def __init__(self, count, on_full):
        self.count, self.on_full = count, on_full
        self.arrived = 0
        self.event = asyncio.Event()
        self.aborted = False

    async def wait(self):
        self.arrived += 1
        if self.arrived == self.count:
            self.on_full()
            self.event.set()
        await self.event.wait()
        if self.aborted:
            raise RuntimeError("another caller failed before all were held")

    def abort(self):
        self.aborted = True
        self.event.set()


def door_pids(tag):
    pids = []
    for path in glob.glob("/proc/[0-9]*/cmdline"):
        try:
            with open(path, "rb") as f:
                cmd = f.read()
        except OSError:
            continue
        if cmd.startswith(b"/") and b"zorvane" in cmd.split(b"\0")[0] and tag.encode() in cmd:
            pids.append(int(path.split("/")[2]))
    return pids


def memory_kib(pid):
    rss = pss = None
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    rss = int(line.split()[1])
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    pss = int(line.split()[1])
    except OSError:
        pass
    return rss, pss


def read_scores(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) != 520:
        raise RuntimeError(f"ZORVANE.SCO holds {len(data)} bytes, not 520")
    names = [data[50 * i:50 * i + 50].split(b"\0")[0].decode("latin-1") for i in range(10)]
    scores = list(struct.unpack("<10h", data[500:520]))
    return list(zip(names, scores))


def percentile(values, p):
    values = sorted(values)
    if not values:
        return float("nan")
    k = min(len(values) - 1, max(0, int(round(p / 100 * len(values) + 0.5)) - 1))
    return values[k]


def start_server(socat, door, via, work, cpus):
    """socat listening on a free loopback port, each connection exec'ing door;
    socat and every door on the CPUs listed in cpus, if given."""
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    exec_opts = "nofork" if via == "socket" else "pty,raw,echo=0"
    pin = ["taskset", "-c", cpus] if cpus else []
    server = subprocess.Popen(
        pin + [socat, f"TCP-LISTEN:{port},bind=127.0.0.1,reuseaddr,fork,backlog=1024",
         f"EXEC:{door},{exec_opts}"],
        stderr=open(os.path.join(work, "socat.err"), "w"))
    # Wait for the listening socket without connecting: a test connection
    # would be a visit of its own.
    listening = "0100007F:%04X" % port
    for _ in range(250):
        with open("/proc/net/tcp") as f:
            if any(line.split()[1] == listening and line.split()[3] == "0A"
                   for line in f.readlines()[1:]):
                break
        time.sleep(0.02)
    return server, port


def play(args, port, on_full):
    """All callers' visits at once; the callers and the seconds they took."""
    async def run():
        barrier = Barrier(args.callers, on_full)
        callers = [Caller(i) for i in range(args.callers)]
        deadline = time.monotonic() + args.timeout
        started = time.monotonic()
        await asyncio.gather(*(visit(c, port, barrier, deadline) for c in callers))
        return callers, time.monotonic() - started

    return asyncio.run(run())


def cpu_seconds(who):
    r = resource.getrusage(who)
    return r.ru_utime + r.ru_stime


def stop_server(server, tag, failures):
    """Waits for the doors to end by themselves, then ends socat; the CPU
    seconds that socat and every door it ran took."""
    end_by = time.monotonic() + 10
    while door_pids(tag) and time.monotonic() < end_by:
        time.sleep(0.05)
    left = door_pids(tag)
    if left:
        failures.append(f"{len(left)} door processes still running")
    before = cpu_seconds(resource.RUSAGE_CHILDREN)
    server.send_signal(signal.SIGTERM)
    server.wait(timeout=10)
    return cpu_seconds(resource.RUSAGE_CHILDREN) - before


def run_zorvane(args, socat):
    """One round against real doors, with every check; the figures."""
    work = tempfile.mkdtemp(prefix="zorvane-load-")
    tag = os.path.basename(work)
    with open(os.path.join(work, "ZORVANE.INI"), "w", newline="") as f:
        f.write(INI)
    # socat tells the door its peer's port: the caller's name, so every
    # score can be traced to the visit that made it.
    door = os.path.join(work, "door.sh")
    with open(door, "w") as f:
        if PROTOCOL["rlogin"]:
            # The name comes from the handshake; the members from MEMBERS.INI.
            write_members(args, work)
            f.write("#!/bin/sh\nexec %s --rlogin --node auto --max-nodes %d -m %s/ "
                    "--pause-scale 0 --idle-timeout 0\n"
                    % (os.path.abspath(args.binary), args.callers, work))
        else:
            f.write("#!/bin/sh\nexec %s --telnet --node auto --max-nodes %d -m %s/ "
                    "--pause-scale 0 --idle-timeout 0 --user \"Caller $SOCAT_PEERPORT\"\n"
                    % (os.path.abspath(args.binary), args.callers, work))
    os.chmod(door, 0o755)
    server, port = start_server(socat, door, args.via, work, args.cpus)

    failures = []
    held = {}

    def all_held():
        # Every caller is at the machine screen now: every one must own a
        # slot of its own in the activity file, and a process of its own.
        with open(os.path.join(work, "VOROVU.ON"), "rb") as f:
            slots = f.read()
        used = [i + 1 for i in range(len(slots) // SLOT)
                if slots[i * SLOT:(i + 1) * SLOT].startswith(b"Using Zorvane")]
        held["slots"] = len(used)
        pids = door_pids(tag)
        held["processes"] = len(pids)
        mem = [memory_kib(p) for p in pids]
        held["rss"] = [r for r, _ in mem if r is not None]
        held["pss"] = [p for _, p in mem if p is not None]
        if len(used) != args.callers:
            failures.append(f"{args.callers} callers held, but {len(used)} slots in use")

    client_before = cpu_seconds(resource.RUSAGE_SELF)
    callers, took = play(args, port, all_held)
    client_cpu = cpu_seconds(resource.RUSAGE_SELF) - client_before
    for c in callers:
        if c.error:
            failures.append(c.error)
    server_cpu = stop_server(server, tag, failures)

    # The table is the ten best of everything recorded, the default entries
    # (Ormlecke, 0) included; ties may stand in any order.
    recorded = [(c.name, c.credit) for c in callers if c.recorded]
    pool = recorded + [("Ormlecke", 0)] * 10
    best = sorted((s for _, s in pool), reverse=True)[:10]
    try:
        table = read_scores(os.path.join(work, "ZORVANE.SCO"))
        if [s for _, s in table] != best:
            failures.append(f"score table {table} is not the ten best {best}")
        remaining = list(pool)
        for entry in table:
            if entry in remaining:
                remaining.remove(entry)
            else:
                failures.append(f"table entry {entry} was never recorded")
    except (OSError, RuntimeError) as e:
        table = []
        if recorded:
            failures.append(str(e))

    if PROTOCOL["rlogin"]:
        check_bbs_tables(work, callers, failures)
    with open(os.path.join(work, "VOROVU.ON"), "rb") as f:
        slots = f.read()
    if slots.strip(b"\0"):
        failures.append("activity slots still in use after every visit ended")
    with open(os.path.join(work, "ZORVANE.LOG"), encoding="latin-1") as f:
        log = f.read()
    starts = re.findall(r"node (\d+)  Zorvane [\d.]+ - ", log)
    if len(starts) != args.callers or len(set(starts)) != args.callers:
        failures.append(f"{len(starts)} visits started on {len(set(starts))} distinct nodes, "
                        f"not {args.callers} on {args.callers}")
    # What caller 0 was sent, step by step: the echo door's script.
    transcript = os.path.join(work, "transcript")
    with open(transcript, "wb") as f:
        for step in callers[0].steps:
            f.write(struct.pack("<I", len(step)) + bytes(step))
    return dict(work=work, callers=callers, took=took, failures=failures, held=held,
                recorded=recorded, table=table, transcript=transcript,
                client_cpu=client_cpu, server_cpu=server_cpu)


def write_members(args, work):
    """MEMBERS.INI of --bbses members, each by its secret and the loopback
    address, the hashes made by the sysop command itself."""
    with open(os.path.join(work, "MEMBERS.INI"), "w") as f:
        for b in range(PROTOCOL["bbses"]):
            tag = "BB%d" % b
            secret = subprocess.run([args.binary, "--member-secret"], input="secret-%s\n" % tag,
                                    capture_output=True, text=True, check=True).stdout.strip()
            f.write("[%s]\nName = Board %d\n%s\nAddresses = 127.0.0.1\nDashIsSpace = yes\n"
                    % (tag, b, secret))


def check_bbs_tables(work, callers, failures):
    """Each member BBS's table in ZORVANE.BBS is the ten best of the scores
    its callers recorded: none lost, none made up."""
    tables = {}
    try:
        with open(os.path.join(work, "ZORVANE.BBS"), encoding="latin-1") as f:
            for line in f.read().splitlines()[1:]:
                if line.startswith("Entry: "):
                    _, tag, score, name = line.split(" ", 3)
                    tables.setdefault(tag, []).append((name, int(score)))
    except OSError as e:
        failures.append(f"ZORVANE.BBS: {e}")
        return
    for b in range(PROTOCOL["bbses"]):
        tag = "BB%d" % b
        recorded = [(c.name, c.credit) for c in callers if c.recorded and c.bbs == tag]
        table = tables.get(tag, [])
        best = sorted((s for _, s in recorded), reverse=True)[:10]
        if [s for _, s in table] != best:
            failures.append(f"{tag}'s table {table} is not the ten best {best} of its callers")
        for entry in table:
            if entry not in recorded:
                failures.append(f"{tag}'s entry {entry} was never recorded by its callers")


def run_echo(args, socat, transcript):
    """One round against the echo door: the same clients, the same screens,
    no game behind them."""
    work = tempfile.mkdtemp(prefix="zorvane-echo-")
    door = os.path.join(work, "door.sh")
    with open(door, "w") as f:
        f.write("#!/bin/sh\nexec %s %s %s\n" % (baseline("echo_door"), transcript,
                                              os.path.basename(work)))
    os.chmod(door, 0o755)
    server, port = start_server(socat, door, args.via, work, args.cpus)
    failures = []
    client_before = cpu_seconds(resource.RUSAGE_SELF)
    callers, took = play(args, port, lambda: None)
    client_cpu = cpu_seconds(resource.RUSAGE_SELF) - client_before
    failures += [c.error for c in callers if c.error]
    server_cpu = stop_server(server, os.path.basename(work), failures)
    return dict(work=work, callers=callers, took=took, failures=failures,
                client_cpu=client_cpu, server_cpu=server_cpu)


def key_times(result):
    keys = [t * 1000 for c in result["callers"] for t in c.key_times]
    firsts = [t * 1000 for c in result["callers"] for t in c.first_bytes]
    return keys, firsts


def quit_burst(result):
    """Milliseconds from the first Quit key sent to the last score table
    shown: how long the burst of quits takes to be served whole."""
    sent = [c.quit_sent for c in result["callers"] if c.quit_sent is not None]
    shown = [c.table_shown for c in result["callers"] if c.table_shown is not None]
    if not sent or not shown:
        return None
    return (max(shown) - min(sent)) * 1000


def report(result, label, args):
    keys, firsts = key_times(result)
    callers = result["callers"]
    print(f"{label}: callers {args.callers} via {args.via}, whole run {result['took']:.2f} s, "
          f"CPU: clients {result['client_cpu']:.2f} s, socat and doors {result['server_cpu']:.2f} s")
    held = result.get("held")
    if held is not None:
        print(f"  held at once: {held.get('slots', 0)} slots in use, "
              f"{held.get('processes', 0)} door processes")
    print(f"  key to screen: {len(keys)} keys, median {percentile(keys, 50):.1f} ms, "
          f"p99 {percentile(keys, 99):.1f} ms, max {max(keys, default=float('nan')):.1f} ms; "
          f"first byte back: median {percentile(firsts, 50):.1f} ms, "
          f"p99 {percentile(firsts, 99):.1f} ms")
    for what in dict.fromkeys(n for c in callers for n in c.key_names):
        times = [t * 1000 for c in callers for n, t in zip(c.key_names, c.key_times) if n == what]
        print(f"    {what}: {len(times)} keys, median {percentile(times, 50):.1f} ms, "
              f"p99 {percentile(times, 99):.1f} ms")
    burst = quit_burst(result)
    if burst is not None:
        print(f"  quits: first Quit sent to the last score table shown {burst:.1f} ms")
    if held is not None:
        rss, pss = held.get("rss", []), held.get("pss", [])
        if rss:
            print(f"  memory per node: RSS mean {sum(rss) / len(rss) / 1024:.2f} MiB, max "
                  f"{max(rss) / 1024:.2f} MiB; PSS mean "
                  f"{sum(pss) / max(len(pss), 1) / 1024:.2f} MiB")
        print(f"  scores recorded {len(result['recorded'])}, "
              f"table {[s for _, s in result['table']]}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--binary", default=find_binary())
    ap.add_argument("--callers", type=int, default=200)
    ap.add_argument("--timeout", type=float, default=120, help="seconds for the whole run")
    ap.add_argument("--via", choices=["socket", "pty"], default="socket",
                    help="socket: the door execs with the TCP socket on stdio (nofork); "
                         "pty: socat relays through a pseudo-terminal")
    ap.add_argument("--baseline", choices=["none", "echo", "telnet"], default="none",
                    help="echo: after each round, the same clients against a door that "
                         "replays caller 0's screens and does nothing else; telnet (with "
                         "--rlogin): the same callers over --telnet")
    ap.add_argument("--rlogin", action="store_true",
                    help="the door is a door server: callers come over rlogin from --bbses "
                         "member BBSes, and each BBS's table is checked too")
    ap.add_argument("--bbses", type=int, default=5, help="member BBSes with --rlogin")
    ap.add_argument("--cpus", help="run socat and the doors on these CPUs only (taskset -c), "
                    "e.g. 0,1; the clients stay off them")
    ap.add_argument("--rounds", type=int, default=1, help="rounds; ratios of the medians")
    ap.add_argument("--keep", action="store_true", help="keep the work folders")
    ap.add_argument("--stagger", type=float, default=0.0,
                    help="seconds: once all are held, each caller waits a random time up to "
                         "this before it goes on, so the quits do not come together")
    args = ap.parse_args()
    if not args.binary or not os.access(args.binary, os.X_OK):
        sys.exit("no zorvane binary; build it or give --binary")
    if not 1 <= args.callers <= 1000:
        sys.exit("--callers: 1 to 1000")
    if args.baseline == "telnet" and not args.rlogin:
        sys.exit("--baseline telnet goes with --rlogin")
    if not 1 <= args.bbses <= 100:
        sys.exit("--bbses: 1 to 100")
    PROTOCOL.update(rlogin=args.rlogin, bbses=args.bbses, stagger=args.stagger,
                    random=random.Random(2026))
    socat = shutil.which("socat")
    if not socat:
        sys.exit("socat is not installed")
    if args.cpus:
        if not shutil.which("taskset"):
            sys.exit("--cpus needs taskset")
        doors = {int(c) for c in args.cpus.split(",")}
        others = set(os.sched_getaffinity(0)) - doors
        if others:
            os.sched_setaffinity(0, others)
        print(f"doors and socat on CPUs {args.cpus}; clients on {len(others)} others")

    failures = []
    rows = []  # per round: (zorvane p50, p99, echo p50, p99)
    burst_rows = []  # per round: the quit burst of zorvane (and of the echo door)
    for round_no in range(1, args.rounds + 1):
        door = run_zorvane(args, socat)
        report(door, f"round {round_no}, zorvane" + (" --rlogin" if args.rlogin else ""), args)
        failures += door["failures"]
        keys, _ = key_times(door)
        row = [percentile(keys, 50), percentile(keys, 99)]
        bursts = [quit_burst(door)]
        folders = [door["work"]]
        if args.baseline == "echo":
            echo = run_echo(args, socat, door["transcript"])
            report(echo, f"round {round_no}, echo baseline", args)
            failures += ["echo baseline: " + f for f in echo["failures"]]
            keys, _ = key_times(echo)
            row += [percentile(keys, 50), percentile(keys, 99)]
            bursts.append(quit_burst(echo))
            folders.append(echo["work"])
        if args.baseline == "telnet":
            PROTOCOL["rlogin"] = False
            telnet = run_zorvane(args, socat)
            PROTOCOL["rlogin"] = True
            report(telnet, f"round {round_no}, zorvane --telnet baseline", args)
            failures += ["telnet baseline: " + f for f in telnet["failures"]]
            keys, _ = key_times(telnet)
            row += [percentile(keys, 50), percentile(keys, 99)]
            folders.append(telnet["work"])
        rows.append(row)
        burst_rows.append(bursts)
        if not (args.keep or failures):
            for folder in folders:
                shutil.rmtree(folder)
    if args.baseline != "none":
        med = [statistics.median(r[i] for r in rows) for i in range(4)]
        door, base = ("rlogin", "telnet") if args.baseline == "telnet" else ("zorvane", "echo")
        print(f"{args.callers} callers, median of {len(rows)} rounds: {door} p50 {med[0]:.1f} / "
              f"p99 {med[1]:.1f} ms; {base} p50 {med[2]:.1f} / p99 {med[3]:.1f} ms; "
              f"ratio p50 {med[0] / med[2]:.2f}, p99 {med[1] / med[3]:.2f}")
        if args.baseline == "echo" and all(None not in b for b in burst_rows):
            door_b = statistics.median(b[0] for b in burst_rows)
            echo_b = statistics.median(b[1] for b in burst_rows)
            print(f"quit burst, median of {len(rows)} rounds: zorvane {door_b:.1f} ms, "
                  f"echo {echo_b:.1f} ms, ratio {door_b / echo_b:.2f}")
    if failures:
        print(f"FAILED ({len(failures)}):")
        for f in failures[:20]:
            print("  " + f)
        print("work folders kept under", tempfile.gettempdir())
    else:
        print("all checks held")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
