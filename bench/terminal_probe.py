#!/usr/bin/python3
"""What -E auto finds, and what it costs, on the terminal emulators of this machine.

For each emulator (libvterm and pyte driven here through a pty, tmux, and
xterm under Xvfb) in its UTF-8 and its 8-bit setting, runs the real door with
-E auto until its 1-second inactivity limit ends the visit, and reads the
verdict and the answer time from the activity log's terminal line. For the
emulators driven here it also times the start to the title's first text, with
-E auto and with -E cp437 in the same run, side by side. Emulators that are
not installed are reported as skipped.
"""
import argparse
import ctypes
import ctypes.util
import fcntl
import os
import re
import select
import shutil
import statistics
import struct
import subprocess
import sys
import termios
import time

from bench_common import find_binary, module_dir

TITLE = b"resented"  # the "P" has a colour of its own


class LibVTerm:
    """libvterm through ctypes: bytes in, its replies out."""

    lib = None

    def __init__(self, utf8, rows=24, cols=80):
        if LibVTerm.lib is None:
            LibVTerm.lib = ctypes.CDLL(ctypes.util.find_library("vterm") or "libvterm.so.0")
            LibVTerm.lib.vterm_new.restype = ctypes.c_void_p
            LibVTerm.lib.vterm_obtain_screen.restype = ctypes.c_void_p
        lib = LibVTerm.lib
        self.vt = ctypes.c_void_p(lib.vterm_new(rows, cols))
        lib.vterm_set_utf8(self.vt, 1 if utf8 else 0)
        screen = ctypes.c_void_p(lib.vterm_obtain_screen(self.vt))
        lib.vterm_screen_reset(screen, 1)
        self.replies = b""
        proto = ctypes.CFUNCTYPE(None, ctypes.POINTER(ctypes.c_char), ctypes.c_size_t, ctypes.c_void_p)

        def on_output(data, length, _user):
            self.replies += ctypes.string_at(data, length)

        self.callback = proto(on_output)
        lib.vterm_output_set_callback(self.vt, self.callback, None)

    def feed(self, data):
        LibVTerm.lib.vterm_input_write(self.vt, data, len(data))
        out, self.replies = self.replies, b""
        return out

    def close(self):
        LibVTerm.lib.vterm_free(self.vt)


class Pyte:
    """pyte: a ByteStream for UTF-8, a Latin-1 Stream for the 8-bit setting."""

    def __init__(self, utf8, rows=24, cols=80):
        import pyte

        replies = []

        class Screen(pyte.Screen):
            def write_process_input(self, data):
                replies.append(data.encode("ascii"))

        self.screen = Screen(cols, rows)
        self.replies = replies
        self.utf8 = utf8
        self.stream = pyte.ByteStream(self.screen) if utf8 else pyte.Stream(self.screen)

    def feed(self, data):
        self.stream.feed(data if self.utf8 else data.decode("latin-1"))
        out = b"".join(self.replies)
        self.replies.clear()
        return out

    def close(self):
        pass


def terminal_line(log_path):
    try:
        with open(log_path, encoding="latin-1") as f:
            for line in f:
                if " : terminal " in line:
                    return line.split(" : terminal ", 1)[1].strip()
    except OSError:
        pass
    return None


def parse_line(line):
    """(encoding, verdict, answer ms or None) from the log's terminal line."""
    if line is None:
        return ("none", "no log line", None)
    m = re.match(r"(\w+) \(probe: ([\w -]+?)(?: in ([\d.]+) ms)?\)", line)
    if not m:
        return (line.split(" ", 1)[0], line, None)
    return (m.group(1), m.group(2), float(m.group(3)) if m.group(3) else None)


def run_driven(binary, emulator_class, utf8, encoding):
    """One visit on a pty that this script's emulator answers. Returns
    (ms from start to the title's text, the log's terminal line)."""
    work = module_dir(prefix="zorvane-probe-")
    master, slave = os.openpty()
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    emulator = emulator_class(utf8)
    env = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8", "TERM": "xterm"}
    start = time.monotonic()
    proc = subprocess.Popen([binary, "-m", work + "/", "-E", encoding, "--idle-timeout", "1",
                             "--pause-scale", "0"], stdin=slave, stdout=slave, stderr=slave,
                            env=env, start_new_session=True)
    os.close(slave)
    seen, title_ms = b"", None
    deadline = start + 10
    while time.monotonic() < deadline:
        r, _, _ = select.select([master], [], [], 0.05)
        if r:
            try:
                data = os.read(master, 65536)
            except OSError:
                break
            if not data:
                break
            reply = emulator.feed(data)
            if reply:
                os.write(master, reply)
            if title_ms is None:
                seen += data
                if TITLE in seen:
                    title_ms = (time.monotonic() - start) * 1000
        elif proc.poll() is not None:
            break
    proc.wait(timeout=5)
    os.close(master)
    emulator.close()
    line = terminal_line(os.path.join(work, "ZORVANE.LOG"))
    shutil.rmtree(work, ignore_errors=True)
    return title_ms, line


def wait_for_line(log_path, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        line = terminal_line(log_path)
        if line is not None:
            return line
        time.sleep(0.05)
    return None


def run_tmux(binary, utf8):
    work = module_dir(prefix="zorvane-probe-")
    # A server of its own for each visit: the last one may still be going
    # away after kill-server, and a client that finds its socket fails.
    sock = os.path.join(work, "tmux.sock")
    env = dict(os.environ, LC_ALL="C.UTF-8" if utf8 else "C", LANG="")
    command = "%s -m %s/ -E auto --idle-timeout 1 --pause-scale 0" % (binary, work)
    subprocess.run(["tmux", "-S", sock, "-f", "/dev/null", "new-session", "-d", "-x", "80", "-y",
                    "24", command], env=env, check=True)
    line = wait_for_line(os.path.join(work, "ZORVANE.LOG"), 10)
    subprocess.run(["tmux", "-S", sock, "kill-server"], stderr=subprocess.DEVNULL)
    shutil.rmtree(work, ignore_errors=True)
    return None, line


class Xvfb:
    """A virtual X server on a display number it picks itself (-displayfd)."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                      "1024x768x24", "-nolisten", "tcp"],
                                     pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            self.display = ":" + f.readline().strip()

    def close(self):
        self.proc.terminate()
        self.proc.wait()


def run_xterm(binary, utf8, xvfb):
    work = module_dir(prefix="zorvane-probe-")
    env = dict(os.environ, DISPLAY=xvfb.display, LC_ALL="C.UTF-8" if utf8 else "C", LANG="")
    args = ["xterm", "-geometry", "80x24", "-u8" if utf8 else "+u8", "-e", binary, "-m", work + "/",
            "-E", "auto", "--idle-timeout", "1", "--pause-scale", "0"]
    proc = subprocess.Popen(args, env=env, stderr=subprocess.DEVNULL)
    line = wait_for_line(os.path.join(work, "ZORVANE.LOG"), 15)
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    shutil.rmtree(work, ignore_errors=True)
    return None, line


def summarise(name, setting, results):
    answers = [parse_line(line) for _, line in results]
    encodings = sorted({a[0] for a in answers})
    verdicts = sorted({a[1] for a in answers})
    times = [a[2] for a in answers if a[2] is not None]
    timing = ("p50 %.2f ms, max %.2f ms" % (statistics.median(times), max(times))
              if times else "no reply")
    print("| %s | %s | %s | %s | %d | %s |" % (name, setting, "/".join(encodings),
                                             "/".join(verdicts), len(results), timing))
    return answers


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--binary", default=find_binary())
    parser.add_argument("--runs", type=int, default=20, help="visits per emulator and setting")
    parser.add_argument("--only", choices=["libvterm", "pyte", "tmux", "xterm"],
                        help="one emulator, without the timing of the title")
    args = parser.parse_args()
    if not args.binary:
        sys.exit("no BUILD*/zorvane: build first or pass --binary")
    binary = os.path.abspath(args.binary)

    print("| emulator | setting | encoding | verdict | visits | reply time |")
    print("|---|---|---|---|---|---|")
    costs = {"auto": [], "cp437": []}
    emulators = [("libvterm", LibVTerm), ("pyte", Pyte)]
    for name, cls in emulators:
        if args.only and args.only != name:
            continue
        try:
            cls(True).close()
        except (ImportError, OSError) as e:
            print("| %s | - | skipped: %s | | | |" % (name, e))
            continue
        for utf8 in (True, False):
            results = []
            for _ in range(args.runs):
                results.append(run_driven(binary, cls, utf8, "auto"))
                if args.only:
                    continue
                title_ms, _ = run_driven(binary, cls, utf8, "cp437")
                costs["cp437"].append(title_ms)
                costs["auto"].append(results[-1][0])
            summarise(name, "utf8" if utf8 else "8-bit", results)
    if args.only not in (None, "tmux"):
        pass
    elif shutil.which("tmux"):
        for utf8 in (True, False):
            results = [run_tmux(binary, utf8) for _ in range(args.runs)]
            summarise("tmux", "LC_ALL=C.UTF-8" if utf8 else "LC_ALL=C", results)
    else:
        print("| tmux | - | skipped: not installed | | | |")
    if args.only not in (None, "xterm"):
        pass
    elif shutil.which("xterm") and shutil.which("Xvfb"):
        xvfb = Xvfb()
        try:
            for utf8 in (True, False):
                results = [run_xterm(binary, utf8, xvfb) for _ in range(args.runs)]
                summarise("xterm", "-u8" if utf8 else "+u8, LC_ALL=C", results)
        finally:
            xvfb.close()
    else:
        print("| xterm | - | skipped: xterm or Xvfb not installed | | | |")

    if args.only:
        return
    print()
    print("Start to the title's first text (libvterm and pyte, both settings):")
    for encoding in ("cp437", "auto"):
        got = [t for t in costs[encoding] if t is not None]
        if got:
            print("  -E %-5s  p50 %.2f ms  max %.2f ms  (%d visits)" %
                  (encoding, statistics.median(got), max(got), len(got)))
    pairs = [a - c for a, c in zip(costs["auto"], costs["cp437"]) if a is not None and c is not None]
    if pairs:
        print("  auto - cp437, visit by visit: p50 %.2f ms  max %.2f ms" %
              (statistics.median(pairs), max(pairs)))


if __name__ == "__main__":
    main()
