#!/usr/bin/env python3
"""Times commands in one run, alternating them round by round (each round starting
one command further on), and prints each one's median wall time, its ratio to the
first command and its peak memory; then the goals given, each with its measured
ratio and whether it holds.

    measure.py --rounds 9 --title WIDE --values-of WIDE.DBF \\
        --goal 'kalmirox/pgdbf <= 0.8' --goal 'peak kalmirox < 4096' \\
        --ratio 'kalmirox/cat' 'kalmirox=./kalmirox wide' 'cat=cat WIDE.DBF' ...

A command is split like a shell word list and run directly (no shell in between,
so that a short run is not mostly the shell's start) with its standard output on
/dev/null. The peak memory, in KiB, comes from one more run under GNU time
(/usr/bin/time), whose own small image is all that can inflate it: the maximum
resident set a child reports includes the process it was forked from, which here
would be Python.

A goal is 'A/B OP x' (the ratio of the medians of A and B) or 'peak A OP x' (A's
peak memory in KiB), OP one of <, <=, >, >=. A --ratio 'A/B' is printed beside the
goals without one. --values-of TABLE counts the field values the listing of that
table prints (live records times fields); with it, the first command also runs
once under callgrind, and its instruction count is printed per field value.
"""
import argparse
import operator
import os
import re
import shlex
import statistics
import struct
import subprocess
import sys
import tempfile
import time

COMPARISONS = {"<": operator.lt, "<=": operator.le, ">": operator.gt, ">=": operator.ge}
GOAL = re.compile(r"^\s*(?:(peak)\s+(\S+)|(\S+?)\s*/\s*(\S+?))\s*(<=|>=|<|>)\s*([0-9.]+)\s*$")
RATIO = re.compile(r"^\s*(\S+?)\s*/\s*(\S+?)\s*$")


def run_once(argv):
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        status = subprocess.call(argv, stdout=null)
        wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"measure.py: {shlex.join(argv)!r} ended with status {status}")
    return wall


def peak_memory(argv):
    with tempfile.NamedTemporaryFile("r") as report, open(os.devnull, "wb") as null:
        subprocess.check_call(["/usr/bin/time", "-f", "%M", "-o", report.name, *argv], stdout=null)
        return int(report.read().split()[-1])


def instructions(argv):
    """The instructions the command executes in user space, counted by callgrind."""
    with tempfile.TemporaryDirectory() as work, open(os.devnull, "wb") as null:
        out = os.path.join(work, "callgrind.out")
        subprocess.check_call(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", *argv],
                              stdout=null, stderr=null)
        with open(out) as profile:
            for line in profile:
                if line.startswith(("summary:", "totals:")):
                    return int(line.split()[1])
    sys.exit("measure.py: callgrind wrote no total")


def field_values(table):
    """Live records times fields: the field values a listing of the table prints."""
    with open(table, "rb") as dbf:
        header = dbf.read(32)
        count, header_length, record_length = struct.unpack_from("<iHH", header, 4)
        fields = header_length // 32 - 1
        dbf.seek(header_length)
        live = 0
        for _ in range(max(0, min(count, 32767))):
            record = dbf.read(record_length)
            live += not record.startswith(b"*")
    return live * fields


def parse_goal(text):
    match = GOAL.match(text)
    if not match:
        sys.exit(f"measure.py: not a goal: {text!r}")
    peak, peak_name, numerator, denominator, op, limit = match.groups()
    return {"text": text.strip(), "peak": peak_name if peak else None,
            "ratio": (numerator, denominator), "op": op, "limit": float(limit)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--title", default="")
    parser.add_argument("--goal", action="append", default=[], type=parse_goal)
    parser.add_argument("--ratio", action="append", default=[])
    parser.add_argument("--values-of", metavar="TABLE")
    parser.add_argument("commands", nargs="+", help="name=command")
    args = parser.parse_args()
    named = [(name, shlex.split(command)) for name, command in
             (c.split("=", 1) for c in args.commands)]
    commands = dict(named)
    for goal in args.goal:
        names = [goal["peak"]] if goal["peak"] else goal["ratio"]
        for name in names:
            if name not in commands:
                sys.exit(f"measure.py: goal {goal['text']!r} names no command")

    walls = {name: [] for name, _ in named}
    # The memory run doubles as a warm-up: it fills the page cache.
    peaks = {name: peak_memory(argv) for name, argv in named}
    # Each round starts one command further on: a command run right after a long
    # one (python3-dbfread) starts with cold caches, and no command should always
    # be the one that does.
    for round_number in range(args.rounds):
        start = round_number % len(named)
        for name, argv in named[start:] + named[:start]:
            walls[name].append(run_once(argv))
    medians = {name: statistics.median(walls[name]) for name, _ in named}
    first = named[0][0]

    if args.title:
        print(f"\n{args.title} ({args.rounds} rounds, medians)\n")
    print(f"| {'command':<24} | {'wall ms':>9} | {'/ ' + first:>12} | {'peak KiB':>9} |")
    print(f"|{'-' * 26}|{'-' * 11}|{'-' * 14}|{'-' * 11}|")
    for name, _ in named:
        print(f"| {name:<24} | {medians[name] * 1000:9.2f} | "
              f"{medians[name] / medians[first]:12.2f} | {peaks[name]:9d} |")

    if args.values_of:
        values = field_values(args.values_of)
        count = instructions(commands[first])
        print(f"\ninstructions (callgrind, whole process): {first} {count / 1e6:.1f} M, "
              f"{count / max(values, 1):.0f} per field value ({values} values)")

    if args.goal or args.ratio:
        print(f"\n| {'goal':<34} | {'measured':>9} | holds |")
        print(f"|{'-' * 36}|{'-' * 11}|-------|")
    for goal in args.goal:
        if goal["peak"]:
            measured = peaks[goal["peak"]]
            shown = f"{measured / 1024:5.2f} MiB"
        else:
            numerator, denominator = goal["ratio"]
            measured = medians[numerator] / medians[denominator]
            shown = f"{measured:9.2f}"
        holds = COMPARISONS[goal["op"]](measured, goal["limit"])
        print(f"| {goal['text']:<34} | {shown:>9} | {'yes' if holds else 'NO':<5} |")
    for ratio in args.ratio:
        match = RATIO.match(ratio)
        if not match or not set(match.groups()) <= commands.keys():
            sys.exit(f"measure.py: not a ratio of two commands: {ratio!r}")
        numerator, denominator = match.groups()
        shown = medians[numerator] / medians[denominator]
        print(f"| {ratio.strip() + ' (no goal)':<34} | {shown:9.2f} |       |")


if __name__ == "__main__":
    main()
