#!/usr/bin/env python3
"""Finds include cycles between the files of one source folder.

A file's header and source count as one unit (spin.h and spin.cpp are
"spin"), so spin.cpp including machine_screen.h while machine_screen.cpp
includes spin.h is a cycle. Prints each cycle and exits 1 when there is one.
"""
import pathlib
import re
import sys

sys.dont_write_bytecode = True  # no __pycache__ left in the tree
from include_layers import LAYERS as FOLDERS  # noqa: E402

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def units(folder):
    graph = {}
    for path in sorted(folder.glob("*.[ch]*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        edges = graph.setdefault(path.stem, set())
        for target in INCLUDE.findall(path.read_text(errors="replace")):
            target = pathlib.PurePosixPath(target)
            if target.parent.name == folder.name and target.stem != path.stem:
                edges.add(target.stem)
    return graph


def cycles(graph):
    found, state, stack = [], {}, []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == "open":
                found.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node)
    return found


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    bad = False
    for name in FOLDERS:
        for cycle in cycles(units(root / name)):
            print(f"include cycle in {name}/: " + " -> ".join(cycle))
            bad = True
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
