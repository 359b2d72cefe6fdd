#!/usr/bin/env python3
"""Runs the benchmarks side by side with their peers and prints a table of
medians and ratios (Markdown), with the machine it ran on.

    compare.py --build build/default            everything, figures
    compare.py --build build/default --check    the programs only: do they
                                                run and agree? No timing.
    compare.py --build build/default --only in-process --filter 'Text|str'
                                                the in-process pairs whose
                                                benchmarks match the filter

In-process figures come from Google Benchmark (library_bench, devnull_bench)
with every benchmark repeated and the repetitions interleaved in random
order; a figure is the median CPU time of one call, and a ratio is the
library's median over its peer's. Whole-process figures come from
process_timer, which runs the programs of a comparison in turns, round
after round; a figure is the median wall time of a run, and a ratio is
the median of the ratios of the runs of one round.
"""
import argparse
import json
import os
import platform
import random
import statistics
import subprocess
import sys
import tempfile


def bench_dir(build):
    return os.path.join(build, "benchmarks")


def program(build, name):
    path = os.path.join(bench_dir(build), name)
    if not os.access(path, os.X_OK):
        sys.exit(f"compare.py: {path} is missing; build the benchmarks first")
    return path


# ---- The machine --------------------------------------------------------

def machine():
    model = "unknown"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    compiler = subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout
    return {
        "nproc": os.cpu_count(),
        "cpu": model,
        "kernel": platform.release(),
        "compiler": compiler.splitlines()[0] if compiler else "unknown",
        "libc": " ".join(platform.libc_ver()),
    }


def load_average():
    return "%.2f %.2f %.2f" % os.getloadavg()


# ---- In-process: Google Benchmark ---------------------------------------

# (goal, library benchmark, peer benchmark, at most this ratio)
IN_PROCESS_PAIRS = [
    ("PutSigned64 to /dev/null vs write(2) of the same bytes",
     "BM_PutSigned64_DevNull", "BM_WriteDecimal_DevNull", 1.05),
    ("PutHex64 to /dev/null vs write(2) of the same bytes",
     "BM_PutHex64_DevNull", "BM_WriteHex_DevNull", 1.05),
    ("PutSigned64 formatting (discarding console) vs std::to_chars",
     "BM_PutSigned64", "BM_ToCharsSigned", 1.0),
    ("PutHex64 formatting (discarding console) vs std::to_chars",
     "BM_PutHex64", "BM_ToCharsHex", 1.0),
]
# Texts at the same offset from a 64-byte boundary: a goal for console
# lines (16 and 80 bytes), none for 4 KiB. Texts at different offsets: no
# goal, the figure only.
for size, limit in (("16", 1.5), ("80", 1.5), ("4096", None)):
    IN_PROCESS_PAIRS += [
        (f"TextLength {size} B vs strlen", f"BM_TextLength/{size}/0", f"BM_strlen/{size}/0", limit),
        (f"TextCopy {size} B vs strcpy", f"BM_TextCopy/{size}/0/0", f"BM_strcpy/{size}/0/0", limit),
        (f"TextCopy {size} B vs memcpy", f"BM_TextCopy/{size}/0/0", f"BM_memcpy/{size}/0/0", None),
        (f"TextCompare {size} B vs strcmp", f"BM_TextCompare/{size}/0/0", f"BM_strcmp/{size}/0/0", limit),
    ]
for size in ("16", "80", "4096"):
    IN_PROCESS_PAIRS += [
        (f"TextCopy {size} B, target at offset 3 vs strcpy",
         f"BM_TextCopy/{size}/0/3", f"BM_strcpy/{size}/0/3", None),
        (f"TextCompare {size} B, second text at offset 3 vs strcmp",
         f"BM_TextCompare/{size}/0/3", f"BM_strcmp/{size}/0/3", None),
        (f"TextCompare {size} B, texts at offsets 5 and 3 vs strcmp",
         f"BM_TextCompare/{size}/5/3", f"BM_strcmp/{size}/5/3", None),
    ]

# The 16-byte blocks of text_sse2.cpp against the byte loops of text.cpp
# (the reference), where the library uses the blocks: they stay only while
# they win at console lines, 16 and 80 bytes.
for size, limit in (("16", 1.0), ("80", 1.0), ("4096", None)):
    IN_PROCESS_PAIRS += [
        (f"TextLength {size} B vs the byte loop", f"BM_TextLength/{size}/0",
         f"BM_ByteLoopTextLength/{size}/0", limit),
    ] + [
        (f"TextCopy {size} B, target at offset {target} vs the byte loop",
         f"BM_TextCopy/{size}/0/{target}", f"BM_ByteLoopTextCopy/{size}/0/{target}", limit)
        for target in (0, 3)
    ] + [
        (f"TextCompare {size} B, texts at offsets {first} and {second} vs the byte loop",
         f"BM_TextCompare/{size}/{first}/{second}",
         f"BM_ByteLoopTextCompare/{size}/{first}/{second}", limit)
        for first, second in ((0, 0), (0, 3), (5, 3))
    ]

IN_PROCESS_PAIRS.append(("NextRandom vs a plain, not inlined step of the same generator",
                         "BM_NextRandom", "BM_PlainRandomStep", 1.2))


def run_google_benchmark(path, repetitions, min_time, name_filter=None):
    """Returns {benchmark name: [CPU ns of each repetition]}."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        args = [path, f"--benchmark_repetitions={repetitions}",
                "--benchmark_enable_random_interleaving=true",
                f"--benchmark_min_time={min_time}",
                f"--benchmark_out={out.name}", "--benchmark_out_format=json",
                "--benchmark_report_aggregates_only=false"]
        if name_filter:
            args.append(f"--benchmark_filter={name_filter}")
        run = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if run.returncode != 0:
            sys.exit(f"compare.py: {path} failed:\n{run.stderr}")
        text = open(out.name).read()
        if not text and name_filter:
            return {}  # the filter matched none of this program's benchmarks
        report = json.loads(text)
    times = {}
    for b in report["benchmarks"]:
        if b.get("error_occurred"):
            sys.exit(f"compare.py: {b['name']}: {b.get('error_message')}")
        if b.get("run_type") != "iteration":
            continue
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
        times.setdefault(b["run_name"], []).append(b["cpu_time"] * scale)
    return times


# ---- Whole processes: process_timer -------------------------------------

def sum_input(count, seed=2026):
    rng = random.Random(seed)
    values = [rng.randint(-999999, 999999) for _ in range(count)]
    text = "%d\n" % count + "".join("%d\n" % v for v in values)
    return text.encode(), sum(values)


def run_timer(build, rounds, input_path, programs):
    """programs: [(label, argv)]. Returns {label: [ns per run]} and the
    rounds as lists of (label, ns) in the order they ran."""
    args = [program(build, "process_timer"), str(rounds), input_path or "-"]
    for label, argv in programs:
        args += ["--", label] + argv
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    runs = [(line.split()[0], int(line.split()[1])) for line in out.splitlines()]
    per_label = {}
    for label, ns in runs:
        per_label.setdefault(label, []).append(ns)
    n = len(programs)
    rounds_list = [dict(runs[i:i + n]) for i in range(0, len(runs), n)]
    return per_label, rounds_list


def round_ratios(rounds_list, subject, peer):
    return [r[subject] / r[peer] for r in rounds_list]


# ---- Table --------------------------------------------------------------

def fmt_ns(ns):
    if ns >= 1e6:
        return "%.2f ms" % (ns / 1e6)
    if ns >= 1e3:
        return "%.2f µs" % (ns / 1e3)
    return "%.2f ns" % ns


def verdict(ratio, limit):
    if limit is None:
        return "(no goal)"
    return "met" if ratio <= limit else "MISSED by %.0f%%" % ((ratio / limit - 1) * 100)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the CMake build directory")
    parser.add_argument("--check", action="store_true",
                        help="only check that the programs run and agree")
    parser.add_argument("--rounds", type=int, default=31,
                        help="rounds of whole-process runs (default 31)")
    parser.add_argument("--repetitions", type=int, default=15,
                        help="repetitions of each in-process benchmark (default 15)")
    parser.add_argument("--min-time", type=float, default=0.05,
                        help="seconds of each in-process repetition (default 0.05)")
    parser.add_argument("--only", choices=["in-process", "processes"],
                        help="run one half only")
    parser.add_argument("--filter",
                        help="in-process: run only the benchmarks that match this regular "
                             "expression (Google Benchmark's --benchmark_filter) and report "
                             "the pairs of which both members ran")
    args = parser.parse_args()
    build = args.build
    project = os.path.join(build, "program", "Project")

    if args.check:
        return check(build, project)

    info = machine()
    print("## Machine\n")
    print(f"- nproc: {info['nproc']}; CPU: {info['cpu']}")
    print(f"- kernel {info['kernel']}; {info['compiler']}; {info['libc']}")
    print(f"- load average at start: {load_average()}\n")

    rows = []
    if args.only != "processes":
        times = {}
        for name in ("library_bench", "devnull_bench"):
            times.update(run_google_benchmark(program(build, name), args.repetitions,
                                              args.min_time, args.filter))
        med = {name: statistics.median(v) for name, v in times.items()}
        for goal, subject, peer, limit in IN_PROCESS_PAIRS:
            if subject not in med or peer not in med:
                # Filtered out, or not built here (the byte loops beside
                # the blocks exist only where the library uses the blocks).
                if not args.filter:
                    print(f"not measured here: {goal}", file=sys.stderr)
                continue
            ratio = med[subject] / med[peer]
            rows.append((goal, fmt_ns(med[subject]), peer.replace("BM_", ""),
                         fmt_ns(med[peer]), "%.2f" % ratio,
                         "≤ %.2f" % limit if limit else "", verdict(ratio, limit)))

    if args.only != "in-process":
        data, _ = sum_input(1000000)
        with tempfile.NamedTemporaryFile(suffix=".txt") as f:
            f.write(data)
            f.flush()
            per, rounds_list = run_timer(build, args.rounds, f.name, [
                ("console", [program(build, "sum_console")]),
                ("from_chars", [program(build, "sum_from_chars")]),
                ("cin", [program(build, "sum_cin")]),
            ])
        for peer, limit, what in (("from_chars", 1.4, "read(2) + memchr + std::from_chars"),
                                  ("cin", 0.6, "std::cin >> (sync off)")):
            ratio = statistics.median(round_ratios(rounds_list, "console", peer))
            rows.append((f"Sum of 1,000,000 piped integers, GetSigned64 vs {what}",
                         fmt_ns(statistics.median(per["console"])), peer,
                         fmt_ns(statistics.median(per[peer])), "%.2f" % ratio,
                         "≤ %.2f" % limit, verdict(ratio, limit)))
        per, rounds_list = run_timer(build, args.rounds * 10, None, [
            ("Project", [project]),
            ("exit_only", [program(build, "exit_only")]),
            ("true", ["/bin/true"]),
        ])
        for peer, limit in (("exit_only", 1.1), ("true", None)):
            ratio = statistics.median(round_ratios(rounds_list, "Project", peer))
            rows.append((f"Project start to exit vs {peer}",
                         fmt_ns(statistics.median(per["Project"])), peer,
                         fmt_ns(statistics.median(per[peer])), "%.2f" % ratio,
                         "≤ %.2f" % limit if limit else "", verdict(ratio, limit)))

    print("## Figures\n")
    print("| measurement | library | peer | peer's figure | ratio | goal | |")
    print("| --- | ---: | --- | ---: | ---: | --- | --- |")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    print(f"\nLoad average at end: {load_average()}")
    return 0


def check(build, project):
    """The benchmark programs run, and the three summing programs agree
    with each other and with Python, on edge values as well."""
    lines = ["9223372036854775807", "-9223372036854775807", "0", "1", "-1", "+7", "999999",
             "-999999", "42", "-9223372036854775808"]
    text = ("%d\n" % len(lines) + "".join(line + "\n" for line in lines)).encode()
    values = [int(line) for line in lines]
    expected = b"%+d\r\n" % sum(values)
    failures = []
    for name in ("sum_console", "sum_from_chars", "sum_cin"):
        got = subprocess.run([program(build, name)], input=text, capture_output=True).stdout
        if got != expected:
            failures.append(f"{name} on {values}: wrote {got!r}, expected {expected!r}")
    data, total = sum_input(20000, seed=7)
    for name in ("sum_console", "sum_from_chars", "sum_cin"):
        got = subprocess.run([program(build, name)], input=data, capture_output=True).stdout
        if got != b"%+d\r\n" % total:
            failures.append(f"{name} on 20000 values: wrote {got!r}, expected {total:+d}")
    with tempfile.NamedTemporaryFile(suffix=".txt") as f:
        f.write(data)
        f.flush()
        per, _ = run_timer(build, 1, f.name, [("console", [program(build, "sum_console")])])
    per, _ = run_timer(build, 1, None, [("Project", [project]),
                                        ("exit_only", [program(build, "exit_only")])])
    if sorted(per) != ["Project", "exit_only"]:
        failures.append(f"process_timer reported {per}")
    # Each benchmark checks its own output against its peer's before timing.
    for name in ("library_bench", "devnull_bench"):
        times = run_google_benchmark(program(build, name), 1, 0.001)
        if len(times) < 4:
            failures.append(f"{name} ran only {sorted(times)}")
    for failure in failures:
        print("FAILED:", failure)
    print("benchmark programs: %s" % ("all agree" if not failures else "%d failures" % len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
