"""console-run: from one source file in assembly to a running program, and
a grading mode that runs a program on a folder of cases.

    console-run prog.nasm            build against the checked library, run
    console-run --test DIR a.asm b.asm ...   grade each against DIR's cases

A run's exit status is the program's; an assembler or linker error, shown
as the tool printed it, ends console-run with status 2. A grading run ends
with 0 only when every case of every program passed."""
import argparse
import collections
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

import console_build
import console_grade
import console_junit

# Where the installed tree keeps what console-run needs (the launcher in
# bin/ fills it in): the include files, the pkg-config files, and the link
# options that make a System V program's entry a called procedure.
Layout = collections.namedtuple("Layout", "prefix include pkgconfig called_entry_options")

BUILD_FAILED = 2
DEFAULT_LIMITS = console_grade.Limits()


def arguments(argv):
    parser = argparse.ArgumentParser(
        prog="console-run",
        description="Assembles a .nasm (NASM) or .asm (MASM, through llvm-ml) source, links it "
                    "against the console library's checked build and runs it on this "
                    "terminal or these pipes; with --test, grades it against a folder of cases.")
    parser.add_argument("sources", nargs="+", metavar="SOURCE",
                        help="the program's source; with --test, one or more")
    parser.add_argument("--windows", action="store_true",
                        help="a NASM source of the Windows convention: -f win64 (a .asm "
                             "source always is)")
    parser.add_argument("--entry", metavar="NAME",
                        help="the entry procedure (default: the one a MASM source's END "
                             "names, else main)")
    parser.add_argument("--plain", action="store_true",
                        help="link the plain library, not the checked one")
    parser.add_argument("-o", dest="output", metavar="FILE", help="keep the program as FILE")
    parser.add_argument("--trace", action="store_true",
                        help="trace each call of the library on standard error (CONSOLE_TRACE=1)")
    parser.add_argument("--gdb", action="store_true", help="start the program under gdb, "
                                                          "stopped at its entry")
    grading = parser.add_argument_group("grading")
    grading.add_argument("--test", metavar="DIR",
                         help="run each program on every DIR/NAME.in and compare with "
                              "DIR/NAME.out and DIR/NAME.status")
    grading.add_argument("--lines", action="store_true",
                         help="compare line by line: CR LF and LF alike, blanks at the ends "
                              "of lines and empty lines at the end ignored")
    grading.add_argument("--timeout", type=float, default=DEFAULT_LIMITS.seconds,
                         metavar="SECONDS", help="time limit of a case (default: %(default)g)")
    grading.add_argument("--output-limit", type=int, default=DEFAULT_LIMITS.output_bytes,
                         metavar="BYTES", help="most output of a case (default: %(default)d)")
    grading.add_argument("--memory-limit", type=int,
                         default=DEFAULT_LIMITS.memory_bytes >> 20, metavar="MIB",
                         help="address space of a case in MiB (default: %(default)d)")
    grading.add_argument("--junit", metavar="FILE", help="also write the results as JUnit XML")
    args = parser.parse_args(argv)
    if args.test is None:
        if len(args.sources) > 1:
            parser.error("one source to run; several only with --test")
        if args.lines or args.junit:
            parser.error("--lines and --junit are for --test")
    elif args.gdb or args.output:
        parser.error("--gdb and -o are for running one program, not with --test")
    if args.timeout <= 0 or args.output_limit <= 0 or args.memory_limit <= 0:
        parser.error("the limits must be positive")
    return args


def say(message):
    print(f"console-run: {message}", file=sys.stderr, flush=True)


def checked_status(layout):
    """The status with which the checked library stops a program, as the
    installed console.h defines it."""
    with open(os.path.join(layout.include, "console.h")) as file:
        found = re.search(r"#define CONSOLE_CHECK_FAILED_STATUS (\d+)", file.read())
    return int(found.group(1))


def build(layout, args, source, program, work):
    """Builds `source` into `program`; returns the entry it was given."""
    return console_build.build(layout, source, program, windows=args.windows, entry=args.entry,
                               checked=not args.plain, work=work)


def environment(args):
    env = dict(os.environ)
    env.pop("CONSOLE_TRACE", None)
    if args.trace:
        env["CONSOLE_TRACE"] = "1"
    return env


def run(layout, args):
    """Builds the one source and runs it on the standard streams given;
    returns the program's status."""
    source = args.sources[0]
    work = tempfile.mkdtemp(prefix="console-run-")
    try:
        program = os.path.abspath(args.output or os.path.join(
            work, os.path.splitext(os.path.basename(source))[0]))
        try:
            entry = build(layout, args, source, program, work)
            command = [program]
            if args.gdb:
                command = [console_build.tool("gdb"), "-q", "-ex", f"break *{entry}",
                           "-ex", "run", program]
        except console_build.BuildError as error:
            sys.stderr.write(error.output)
            say(str(error))
            return BUILD_FAILED
        # Ctrl+C and Ctrl+\ reach the program, which is in this process
        # group; console-run waits for it to end and reports its status. A
        # handler (unlike an ignored signal) is not passed on to it.
        for number in (signal.SIGINT, signal.SIGQUIT):
            signal.signal(number, lambda *_: None)
        status = subprocess.call(command, env=environment(args))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if status < 0:
        if -status not in (signal.SIGINT, signal.SIGPIPE):
            say(f"the program was ended by {signal.Signals(-status).name} "
                f"({signal.strsignal(-status)})")
        return 128 - status
    return status


def grade(layout, args):
    """Builds each source once and runs it on every case; returns 0 when
    every case of every program passed, else 1."""
    if not os.path.isdir(args.test):
        say(f"{args.test} is no folder of cases")
        return BUILD_FAILED
    try:
        cases = console_grade.find_cases(args.test)
    except ValueError as error:
        say(str(error))
        return BUILD_FAILED
    if not cases:
        say(f"{args.test} holds no case (NAME.in, with NAME.out or NAME.status)")
        return BUILD_FAILED
    limits = console_grade.Limits(args.timeout, args.output_limit, args.memory_limit << 20)
    stop_status = checked_status(layout)
    suites = []
    work = tempfile.mkdtemp(prefix="console-run-")
    try:
        for number, source in enumerate(args.sources):
            program = os.path.join(work, f"{number}-{os.path.basename(source)}.program")
            try:
                build(layout, args, source, program, work)
            except console_build.BuildError as error:
                print(f"{source}: the build failed: {error}")
                print("".join(f"  {line}" for line in error.output.splitlines(True)), end="")
                suites.append((source, [], error))
                continue
            verdicts = console_grade.grade(program, cases, limits, stop_status, args.lines,
                                           environment(args))
            print(console_grade.report(source, verdicts), end="", flush=True)
            suites.append((source, verdicts, None))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if args.junit:
        console_junit.write(args.junit, suites)
    passed = all(error is None and all(v.passed for v in verdicts)
                 for _, verdicts, error in suites)
    return 0 if passed else 1


def main(argv, layout):
    args = arguments(argv)
    try:
        return grade(layout, args) if args.test is not None else run(layout, args)
    except console_build.ToolMissing as error:
        say(str(error))
        return BUILD_FAILED
