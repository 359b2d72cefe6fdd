"""What console-run costs: a grading run (build once, then 100 small cases)
beside the cases' own run time, and a plain run beside the same steps
typed by hand (nasm, cc, the program), which leaves console-run's own
start-up.

    python3 benchmarks/console_run_bench.py --build build/default [--rounds 11]

installs the build into a temporary prefix, writes a small program that
reads an integer and writes twice it, and times, in turns, each round:

- grade: console-run --test on 100 cases;
- cases: the built program run 100 times on the same inputs, each in a
  fresh process with its output read from a pipe, as the grading run
  does;
- run: console-run prog.nasm on one input;
- by hand: nasm, cc with the same options and the program on that input;
- help: console-run --help, Python and the tool's modules alone;
- python: the system's Python started as the launcher starts it, alone.

A figure is the median wall time of its rounds. Nothing is asserted."""
import argparse
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PROGRAM = """%include "console_nasm.inc"
default rel
section .text
global main
main:
        push    rbx
        call    GetSigned64
        lea     rdi, [rax + rax]
        call    PutSigned64
        call    PutNewline
        xor     eax, eax
        pop     rbx
        ret
"""
CASES = 100


def timed(action):
    began = time.perf_counter()
    action()
    return time.perf_counter() - began


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True, help="the build folder to install")
    parser.add_argument("--rounds", type=int, default=11)
    args = parser.parse_args()

    root = tempfile.mkdtemp(prefix="console-run-bench-")
    try:
        prefix = os.path.join(root, "prefix")
        subprocess.run(["cmake", "--install", args.build, "--prefix", prefix], check=True,
                       stdout=subprocess.DEVNULL)
        run = os.path.join(prefix, "bin", "console-run")
        source = os.path.join(root, "prog.nasm")
        with open(source, "w") as file:
            file.write(PROGRAM)
        cases = os.path.join(root, "cases")
        os.mkdir(cases)
        for n in range(CASES):
            for extension, text in ((".in", f"{n}\n"), (".out", f"+{2 * n}\r\n"),
                                    (".status", "0\n")):
                with open(os.path.join(cases, f"case{n:03}{extension}"), "w",
                          newline="") as file:
                    file.write(text)
        program = os.path.join(root, "prog")
        subprocess.run([run, "-o", program, source], input=b"1\n", check=True,
                       stdout=subprocess.DEVNULL)

        def grade():
            subprocess.run([run, "--test", cases, source], check=True,
                           stdout=subprocess.DEVNULL)

        def own_runs():
            for n in range(CASES):
                with open(os.path.join(cases, f"case{n:03}.in"), "rb") as given:
                    subprocess.run([program], stdin=given, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, check=True)

        def one_run():
            subprocess.run([run, source], input=b"21\n", check=True, stdout=subprocess.DEVNULL)

        libdir = os.path.join(prefix, "lib")
        with open(os.path.join(prefix, "bin", "console-run")) as file:
            options = [line for line in file if "called_entry_options=" in line][0]
        options = shlex.split(options.split('"')[1])
        by_hand_program = os.path.join(root, "by_hand")

        def by_hand():
            subprocess.run(["nasm", "-f", "elf64", "-g", "-F", "dwarf",
                            f"-I{os.path.join(prefix, 'include')}/", source, "-o",
                            by_hand_program + ".o"], check=True)
            subprocess.run(["cc", "-o", by_hand_program, by_hand_program + ".o", *options,
                            "-Wl,--defsym=console_entry=main", f"-L{libdir}",
                            "-lconsole_checked", "-lconsole_platform"], check=True)
            subprocess.run([by_hand_program], input=b"21\n", check=True,
                           stdout=subprocess.DEVNULL)

        def help_only():
            subprocess.run([run, "--help"], check=True, stdout=subprocess.DEVNULL)

        def python_only():
            subprocess.run(["/usr/bin/python3", "-I", "-S", "-c", "pass"], check=True)

        measured = {"grade": grade, "cases": own_runs, "run": one_run, "by hand": by_hand,
                    "help": help_only, "python": python_only}
        times = {name: [] for name in measured}
        for _ in range(args.rounds):
            for name, action in measured.items():
                times[name].append(timed(action))
        median = {name: statistics.median(values) for name, values in times.items()}
        ratios = statistics.median(g / c for g, c in zip(times["grade"], times["cases"]))
        print(f"rounds: {args.rounds}; load average at the end: {os.getloadavg()[0]:.1f}")
        print("| measurement | median |")
        print("| --- | ---: |")
        print(f"| console-run --test, {CASES} cases (build included) | "
              f"{median['grade'] * 1000:.0f} ms |")
        print(f"| the {CASES} cases run directly | {median['cases'] * 1000:.0f} ms |")
        print(f"| ratio, grading run to the cases' own (median of rounds) | {ratios:.2f} |")
        print(f"| console-run prog.nasm, one input | {median['run'] * 1000:.0f} ms |")
        print(f"| nasm, cc and the program by hand | {median['by hand'] * 1000:.0f} ms |")
        print(f"| console-run --help (Python, the modules) | {median['help'] * 1000:.0f} ms |")
        print(f"| python3 -I -S -c pass (as the launcher starts it) | "
              f"{median['python'] * 1000:.0f} ms |")
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
