"""What the benchmark scripts share: finding the program, a module directory
with a ZORVANE.INI, and reading a pty until it goes quiet for a while."""
import glob
import os
import select
import shutil
import subprocess
import tempfile
import time

SETTINGS = ("OperatingSystem = {os}\nStartCredit = 100\nMinimumCredit = 10\nMaximumCredit = 50\n"
            "MaximumToWin = 5000\nResetMachine = Yes\nAliasMode = No\n")


def find_binary():
    """The newest BUILD*/zorvane beside this folder, or None."""
    here = os.path.dirname(os.path.abspath(__file__))
    found = glob.glob(os.path.join(here, "..", "BUILD*", "zorvane"))
    return max(found, key=os.path.getmtime) if found else None


_built = {}


def package_flags(language):
    """The compiler and linker flags of the Debian package's build (as
    debian/rules sets them: hardening=+all), for language "c" or "c++"."""
    env = dict(os.environ, DEB_BUILD_MAINT_OPTIONS="hardening=+all")

    def get(what):
        return subprocess.run(["dpkg-buildflags", "--get", what], env=env, check=True,
                              capture_output=True, text=True).stdout.split()

    return get("CFLAGS" if language == "c" else "CXXFLAGS") + get("CPPFLAGS") + get("LDFLAGS")


def baseline(name, package=False):
    """baselines/NAME.c compiled with cc -O2 (or NAME.cpp with c++ -O2, the C++
    runtime shared as a distribution links it) into a temporary folder (once
    per run), so every baseline is measured as built on this machine today.
    package=True builds it with the Debian package's flags instead."""
    key = (name, package)
    if key not in _built:
        here = os.path.dirname(os.path.abspath(__file__))
        source = os.path.join(here, "baselines", name + ".c")
        compilers = ("cc", "gcc")
        if not os.path.exists(source):
            source = os.path.join(here, "baselines", name + ".cpp")
            compilers = ("c++", "g++")
        cc = next((c for c in map(shutil.which, compilers) if c), None)
        if cc is None:
            raise SystemExit(f"no compiler for the baseline {name} ({compilers[0]})")
        flags = package_flags("c" if source.endswith(".c") else "c++") if package else ["-O2"]
        out = os.path.join(tempfile.mkdtemp(prefix="zorvane-baseline-"), name)
        subprocess.run([cc] + flags + ["-o", out, source], check=True)
        _built[key] = out
    return _built[key]


def module_dir(os_setting=0, prefix="zorvane-bench-"):
    """A fresh temporary module directory holding the sample settings."""
    work = tempfile.mkdtemp(prefix=prefix)
    with open(os.path.join(work, "ZORVANE.INI"), "w") as f:
        f.write(SETTINGS.format(os=os_setting))
    return work


def drain(fd, seconds, answer_probe=True):
    """Reads and drops what fd says for this long (or until it closes). As a
    real terminal would, it answers the door's cursor-position questions
    (ESC [ 6 n) with the far corner of an 80 x 24 screen: a door still
    waiting for an answer treats a lone ESC as a possible reply's start."""
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return
        r, _, _ = select.select([fd], [], [], left)
        if r:
            try:
                data = os.read(fd, 65536)
            except OSError:
                return
            if not data:
                return
            if answer_probe:
                for _ in range(data.count(b"\x1b[6n")):
                    os.write(fd, b"\x1b[24;80R")
