#!/usr/bin/env python3
"""Times a paste of many lines into a program on a pseudo-terminal: the
stand-in's line editor (TERM=xterm) beside the same paste read in the
terminal's canonical mode (TERM=dumb, the plain line read). Each round
runs both, in a shuffled order; the figure is the time from the paste's
first byte to the program's exit, with the terminal's output read as it
comes, as a terminal emulator does.

    paste_bench.py --build build/default [--lines 2000] [--rounds 10]
"""
import argparse
import os
import random
import select
import statistics
import subprocess
import termios
import time


def one_run(program, lines, term):
    master, slave = os.openpty()
    proc = subprocess.Popen([program, str(lines)], stdin=slave, stdout=slave, stderr=slave,
                            start_new_session=True, env=dict(os.environ, TERM=term))
    os.close(slave)
    paste = b"".join(b"%04dxyz\r" % (i % 10000) for i in range(lines))
    seen = b""
    try:
        # The paste comes once the program waits for its first line.
        while b"> " not in seen:
            ready, _, _ = select.select([master], [], [], 10)
            if not ready:
                raise RuntimeError(f"no prompt from {program}")
            seen += os.read(master, 65536)
        if term != "dumb":
            deadline = time.monotonic() + 10
            while termios.tcgetattr(master)[3] & termios.ICANON:
                if time.monotonic() > deadline:
                    raise RuntimeError("the editor never took the terminal")
        os.set_blocking(master, False)
        start = time.perf_counter_ns()
        while proc.poll() is None:
            wants = [master] if paste else []
            readable, writable, _ = select.select([master], wants, [], 1)
            if readable:
                try:
                    seen += os.read(master, 65536)
                except OSError:
                    pass
            if writable and paste:
                # 4 KiB at a time, as a terminal emulator hands a paste over.
                paste = paste[os.write(master, paste[:4096]):]
        elapsed = time.perf_counter_ns() - start
    finally:
        if proc.poll() is None:
            proc.kill()
        proc.wait()
        os.close(master)
    if proc.returncode != 0 or b"kept +%d" % lines not in seen:
        raise RuntimeError(f"{term}: status {proc.returncode}, output ends {seen[-200:]!r}")
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build/default")
    parser.add_argument("--lines", type=int, default=2000)
    parser.add_argument("--rounds", type=int, default=10)
    args = parser.parse_args()
    program = os.path.join(args.build, "benchmarks", "paste_target")
    times = {"editing (TERM=xterm)": [], "canonical (TERM=dumb)": []}
    terms = {"editing (TERM=xterm)": "xterm", "canonical (TERM=dumb)": "dumb"}
    for label in times:  # one run of each that is not timed
        one_run(program, args.lines, terms[label])
    for _ in range(args.rounds):
        order = list(times)
        random.shuffle(order)
        for label in order:
            times[label].append(one_run(program, args.lines, terms[label]))
    base = statistics.median(times["canonical (TERM=dumb)"])
    print(f"A paste of {args.lines} lines into GetLine(5), {args.rounds} rounds (median, min):")
    for label, values in times.items():
        median = statistics.median(values)
        print(f"  {label:24} {median / 1e6:8.1f} ms  {min(values) / 1e6:8.1f} ms"
              f"  {median / base:5.2f} x canonical")


if __name__ == "__main__":
    main()
