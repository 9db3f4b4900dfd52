#!/usr/bin/env python3
"""Whether a crowd of doors slows another program's flock on the machine.

A C program (baselines/flock_probe.c) takes and lets go of an flock on a
file of its own every 0.2 ms, on a CPU the doors do not use, first with no
door running, then for the length of a load_test.py crowd (500 callers by
default, doors on CPUs 0 and 1, quitting together), in each round. Prints
the probe's p50 / p99 / max per take, alone and beside the crowd.

    python3 bench/foreign_flock.py [--binary BUILD/zorvane] [--callers 500] [--rounds 3]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

from bench_common import baseline, find_binary

HERE = os.path.dirname(os.path.abspath(__file__))


def probe(seconds, cpu):
    lock = os.path.join(tempfile.mkdtemp(prefix="zorvane-probe-"), "probe.lck")
    return subprocess.Popen(["taskset", "-c", cpu, baseline("flock_probe"), lock, str(seconds)],
                            stdout=subprocess.PIPE, text=True)


def figures(proc):
    out, _ = proc.communicate()
    n, p50, p99, top = out.split()
    return float(p50), float(p99), float(top)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default=find_binary())
    ap.add_argument("--callers", type=int, default=500)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--seconds", type=float, default=4.0)
    ap.add_argument("--probe-cpu", default="2")
    args = ap.parse_args()
    alone, crowd = [], []
    for r in range(args.rounds):
        alone.append(figures(probe(args.seconds, args.probe_cpu)))
        p = probe(args.seconds, args.probe_cpu)
        run = subprocess.run([sys.executable, os.path.join(HERE, "load_test.py"), "--binary",
                              args.binary, "--callers", str(args.callers), "--baseline", "none",
                              "--rounds", "1", "--cpus", "0,1"], capture_output=True, text=True)
        crowd.append(figures(p))
        held = "all checks held" in run.stdout
        print(f"round {r + 1}: alone p50 {alone[-1][0]:.2f} / p99 {alone[-1][1]:.2f} / max "
              f"{alone[-1][2]:.0f} us; beside {args.callers} doors p50 {crowd[-1][0]:.2f} / p99 "
              f"{crowd[-1][1]:.2f} / max {crowd[-1][2]:.0f} us; crowd checks "
              f"{'held' if held else 'FAILED'}")
    a = statistics.median(x[1] for x in alone)
    c = statistics.median(x[1] for x in crowd)
    print(f"median p99 of one flock: alone {a:.2f} us, beside the crowd {c:.2f} us, ratio {c / a:.2f}")


if __name__ == "__main__":
    main()
