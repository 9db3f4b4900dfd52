#!/usr/bin/env python3
"""Keeps the layers: a file of the program includes only files of its own
folder and of the folders below it (to its left in LAYERS). The tests, the
benchmarks and the fuzz targets may include anything.

Prints each include that runs up, or out of the program, and exits 1 when
there is one. --root DIR checks another tree than this one (the check's
own test plants an upward include in a small tree).
"""
import argparse
import pathlib
import re
import sys

# Lowest first: the host interface, then what builds on it, up to the program.
LAYERS = ["host", "terminal", "files", "league", "game", "line", "visit", "bulletin", "setup", "sysop", "door"]
# Folders above every layer, which the program never includes.
FREE = ["tests", "bench", "fuzz"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCES = (".h", ".cpp")


def includes(path):
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        match = INCLUDE.match(line)
        if match:
            yield number, match.group(1)


def fault(layer, target):
    """Why layer/ may not include target, or None when it may."""
    top = target.split("/")[0] if "/" in target else None
    if top is None:
        return "name it by its folder, as every include of the program does"
    if top in LAYERS:
        if LAYERS.index(top) <= LAYERS.index(layer):
            return None
        return f"{top}/ sits above {layer}/ ({' < '.join(LAYERS)})"
    return f"{top}/ is no layer of the program"


def has_sources(folder):
    return any(p.suffix in SOURCES for p in folder.iterdir() if p.is_file())


def check(root):
    faults = []
    for folder in sorted(p for p in root.iterdir() if p.is_dir() and not p.name.startswith(".")):
        if folder.name not in LAYERS + FREE and has_sources(folder):
            faults.append(f"{folder.name}/: holds sources but stands in no layer of the table")
    for layer in LAYERS:
        folder = root / layer
        if not folder.is_dir():
            continue
        for path in sorted(p for p in folder.rglob("*") if p.suffix in SOURCES):
            for number, target in includes(path):
                why = fault(layer, target)
                if why:
                    rel = path.relative_to(root)
                    faults.append(f'{rel}:{number}: includes "{target}": {why}')
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parent.parent)
    faults = check(parser.parse_args().root)
    for line in faults:
        print(f"include across the layers: {line}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
