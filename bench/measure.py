#!/usr/bin/env python3
"""Times commands in one run, alternating them round by round, and prints the
median wall time, its ratio to the first command, and each command's peak memory.

    measure.py --rounds 9 'kalmirox=./kalmirox memo' 'floor=./read-floor MEMO'

Each command runs through /bin/sh with its standard output on /dev/null. The
peak memory, in KiB, comes from one more run under GNU time (/usr/bin/time), whose
own small image is all that can inflate it: the maximum resident set a child
reports includes the process it was forked from, which here would be Python.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(command):
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        status = subprocess.call(["/bin/sh", "-c", "exec " + command], stdout=null)
        wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"measure.py: {command!r} ended with status {status}")
    return wall


def peak_memory(command):
    with tempfile.NamedTemporaryFile("r") as report, open(os.devnull, "wb") as null:
        subprocess.check_call(["/usr/bin/time", "-f", "%M", "-o", report.name,
                               "/bin/sh", "-c", "exec " + command], stdout=null)
        return int(report.read().split()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--title", default="")
    parser.add_argument("commands", nargs="+", help="name=shell command")
    args = parser.parse_args()
    named = [c.split("=", 1) for c in args.commands]
    walls = {name: [] for name, _ in named}
    # The memory run doubles as a warm-up: it fills the page cache.
    peaks = {name: peak_memory(command) for name, command in named}
    for _ in range(args.rounds):
        for name, command in named:
            walls[name].append(run_once(command))
    base = statistics.median(walls[named[0][0]])
    if args.title:
        print(f"\n{args.title} ({args.rounds} rounds, medians)\n")
    print(f"| {'command':<22} | {'wall ms':>9} | {'ratio':>7} | {'peak KiB':>9} |")
    print(f"|{'-' * 24}|{'-' * 11}|{'-' * 9}|{'-' * 11}|")
    for name, _ in named:
        median = statistics.median(walls[name])
        print(f"| {name:<22} | {median * 1000:9.1f} | {median / base:7.2f} | {peaks[name]:9d} |")


if __name__ == "__main__":
    main()
