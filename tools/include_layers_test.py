#!/usr/bin/env python3
"""The layer check's own test: it runs the check on a small tree in a
temporary folder, once as the layers allow and once with an include planted
that each time breaks one rule, and wants exactly that include named."""
import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).resolve().parent / "include_layers.py"

# A tree that keeps the layers: each file includes its own folder and below.
ALLOWED = {
    "host/host.h": [],
    "files/score_table.h": ["host/host.h"],
    "files/score_table.cpp": ["files/score_table.h", "host/host.h"],
    "game/spin.h": ["files/score_table.h"],
    "door/main.cpp": ["game/spin.h", "host/host.h"],
    "tests/game/spin_test.cpp": ["door/main.h", "tests/support/test_host.h"],
}

# Each row: the file given one include more, and what the report must name.
PLANTED = [
    ("files up into game", "files/score_table.cpp", "game/spin.h", "game/ sits above files/"),
    ("host up into the top", "host/host.h", "door/main.h", "door/ sits above host/"),
    ("the program into the tests", "game/spin.h", "tests/support/test_host.h",
     "tests/ is no layer"),
    ("an include without its folder", "game/spin.h", "score_table.h", "name it by its folder"),
]


def write_tree(root, files):
    for name, targets in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text("".join(f'#include "{t}"\n' for t in targets) + "#include <string>\n")


def run(root):
    done = subprocess.run([sys.executable, str(CHECK), "--root", str(root)],
                          capture_output=True, text=True)
    return done.returncode, done.stdout.splitlines()


def main():
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch) / "kept"
        write_tree(root, ALLOWED)
        status, lines = run(root)
        if status != 0 or lines:
            failures.append(f"a tree that keeps the layers: status {status}, {lines}")
        for row, name, target, says in PLANTED:
            root = pathlib.Path(scratch) / row.replace(" ", "-")
            files = dict(ALLOWED)
            files[name] = files[name] + [target]
            write_tree(root, files)
            status, lines = run(root)
            if status != 1 or len(lines) != 1 or name not in lines[0] or says not in lines[0]:
                failures.append(f"{row}: status {status}, {lines}")
        root = pathlib.Path(scratch) / "stray"
        write_tree(root, {**ALLOWED, "extra/thing.cpp": ["host/host.h"]})
        status, lines = run(root)
        if status != 1 or len(lines) != 1 or "extra/" not in lines[0]:
            failures.append(f"a folder of sources outside the table: status {status}, {lines}")
    for failure in failures:
        print(f"include_layers_test: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
