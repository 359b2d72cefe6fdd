"""Grading a program against cases: each DIR/NAME.in is given to a fresh
process as its standard input, and what it writes to standard output is
compared with DIR/NAME.out, its exit status with DIR/NAME.status (where
each is present).

Each run has a time limit, a cap on its output and a limit on its memory.
These keep one broken program from holding up or filling a grading run;
they are no security sandbox (docs/assembly.md, "Grading")."""
import collections
import functools
import os
import re
import resource
import selectors
import shutil
import signal
import subprocess
import time

# What a case's run came to, in the order judge() looks: the first that
# holds is the verdict, and a run that none holds for passed.
TIME_LIMIT = "time limit"
OUTPUT_LIMIT = "output limit"
CRASH = "crash"
CHECKED_STOP = "checked stop"
NO_EXPECTATION = "nothing to compare"
WRONG_STATUS = "wrong status"
WRONG_OUTPUT = "wrong output"
PASSED = "passed"

# What a run may write to standard error and still be shown in full.
ERROR_KEPT = 1 << 16


# The limits of each case's run. Named tuples, not dataclasses: importing
# that module took a third of console-run's start-up.
Limits = collections.namedtuple("Limits", "seconds output_bytes memory_bytes",
                                defaults=(5.0, 1 << 20, 512 << 20))
# A case: its name, the path of its input, the output and the status
# expected (None where not given).
Case = collections.namedtuple("Case", "name input output status", defaults=(None, None))


class Verdict(collections.namedtuple("Verdict", "case kind detail seconds",
                                     defaults=("", 0.0))):
    @property
    def passed(self):
        return self.kind == PASSED


def find_cases(folder):
    """The cases of `folder`, by name: each NAME.in with its NAME.out and
    NAME.status where present."""
    cases = []
    for entry in sorted(os.listdir(folder)):
        name, extension = os.path.splitext(entry)
        if extension != ".in":
            continue
        base = os.path.join(folder, name)
        output = status = None
        if os.path.exists(base + ".out"):
            with open(base + ".out", "rb") as file:
                output = file.read()
        if os.path.exists(base + ".status"):
            with open(base + ".status") as file:
                text = file.read().strip()
            if not re.fullmatch(r"-?\d+", text):
                raise ValueError(f"{base}.status: {text!r} is no exit status")
            status = int(text) & 0xFF
        cases.append(Case(name, os.path.join(folder, entry), output, status))
    return cases


@functools.cache
def _prlimit():
    return shutil.which("prlimit")


def _limited(program, limits):
    """The command and the function to run in the child (or None) that
    start `program` with its memory limited and no core file. util-linux's
    prlimit sets the limits and runs the program in its place; a function
    run in the child would make Python fork where it otherwise need not,
    which took three times as long a case (docs/performance.md). It is
    the way where there is no prlimit."""
    prlimit = _prlimit()
    if prlimit:
        return [prlimit, f"--as={limits.memory_bytes}", "--core=0", "--", program], None

    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (limits.memory_bytes, limits.memory_bytes))
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    return [program], apply


class Run:
    """What a case's run came to."""

    def __init__(self):
        self.status = None      # exit status, or minus the signal's number
        self.output = b""
        self.errors = b""
        self.stopped = ""       # TIME_LIMIT or OUTPUT_LIMIT when this ended it
        self.seconds = 0.0


def run_case(program, case, limits, environment=None):
    """Runs `program` on the case's input, in a session of its own, until
    it ends or a limit ends it."""
    run = Run()
    began = time.monotonic()
    command, in_child = _limited(program, limits)
    with open(case.input, "rb") as given:
        proc = subprocess.Popen(command, stdin=given, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, start_new_session=True,
                                preexec_fn=in_child, env=environment)
    deadline = began + limits.seconds
    kept = {proc.stdout: [], proc.stderr: []}
    sizes = {proc.stdout: 0, proc.stderr: 0}
    with selectors.DefaultSelector() as selector:
        for stream in kept:
            selector.register(stream, selectors.EVENT_READ)
        while selector.get_map() and not run.stopped:
            left = deadline - time.monotonic()
            if left <= 0:
                run.stopped = TIME_LIMIT
                break
            for key, _ in selector.select(left):
                chunk = os.read(key.fileobj.fileno(), 65536)
                if not chunk:
                    selector.unregister(key.fileobj)
                    continue
                sizes[key.fileobj] += len(chunk)
                if sizes[key.fileobj] > limits.output_bytes:
                    run.stopped = OUTPUT_LIMIT
                    break
                if key.fileobj is proc.stdout or sizes[key.fileobj] <= ERROR_KEPT:
                    kept[key.fileobj].append(chunk)
        if not run.stopped:
            try:
                proc.wait(max(0.0, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                run.stopped = TIME_LIMIT
    if run.stopped:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    run.status = proc.wait()
    proc.stdout.close()
    proc.stderr.close()
    run.seconds = time.monotonic() - began
    run.output = b"".join(kept[proc.stdout])
    run.errors = b"".join(kept[proc.stderr])
    return run


def shown(data):
    """Bytes as a person reads them: printable ASCII as it is, anything
    else escaped (a CR shows as \\r)."""
    return '"' + "".join(chr(b) if 32 <= b < 127 and b != 34 and b != 92 else
                         {9: "\\t", 10: "\\n", 13: "\\r", 34: '\\"', 92: "\\\\"}.get(b, f"\\x{b:02x}")
                         for b in data) + '"'


def _lines_of(data):
    """The lines to compare with --lines: CR LF and LF alike, blanks at
    the end of each line and empty lines at the end of the text left out."""
    lines = [line.rstrip(b" \t\r") for line in data.split(b"\n")]
    while lines and not lines[-1]:
        lines.pop()
    return lines


def _line_at(lines, index):
    return shown(lines[index]) if index < len(lines) else "the end of the output"


def first_difference(expected, got, by_lines=False):
    """None when `got` matches `expected`; else where they first differ:
    the line and the byte in it (both from 1), and both lines."""
    if by_lines:
        wanted, seen = _lines_of(expected), _lines_of(got)
        if wanted == seen:
            return None
        index = next((i for i, (a, b) in enumerate(zip(wanted, seen)) if a != b),
                     min(len(wanted), len(seen)))
        a = wanted[index] if index < len(wanted) else b""
        b = seen[index] if index < len(seen) else b""
        byte = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    else:
        if expected == got:
            return None
        at = next((i for i, (x, y) in enumerate(zip(expected, got)) if x != y),
                  min(len(expected), len(got)))
        index = expected.count(b"\n", 0, at)
        byte = at - (expected.rfind(b"\n", 0, at) + 1)
        # Each line with its LF, so that a missing or extra one shows.
        wanted, seen = (re.findall(rb"[^\n]*\n|[^\n]+", text) for text in (expected, got))
    return (f"line {index + 1}, byte {byte + 1}: expected {_line_at(wanted, index)}, "
            f"got {_line_at(seen, index)}")


def _checked_line(run, checked_status):
    """The checked library's line when it stopped the program, else None."""
    if run.status != checked_status:
        return None
    lines = [line.strip() for line in run.errors.decode(errors="replace").splitlines()]
    lines = [line for line in lines if line]
    if lines and re.match(r"\w+: ", lines[-1]):
        return lines[-1]
    return None


def judge(case, run, limits, checked_status, by_lines=False):
    """The verdict on a case's run."""
    def verdict(kind, detail=""):
        return Verdict(case.name, kind, detail, run.seconds)

    if run.stopped == TIME_LIMIT:
        return verdict(TIME_LIMIT, f"still running after {limits.seconds:g} s: it waits for "
                                   f"input it does not get, or loops")
    if run.stopped == OUTPUT_LIMIT:
        return verdict(OUTPUT_LIMIT, f"wrote more than {limits.output_bytes} bytes")
    if run.status < 0:
        number = -run.status
        return verdict(CRASH, f"ended by {signal.Signals(number).name} "
                              f"({signal.strsignal(number)})")
    if line := _checked_line(run, checked_status):
        return verdict(CHECKED_STOP, line)
    if case.output is None and case.status is None:
        return verdict(NO_EXPECTATION, f"no {case.name}.out or {case.name}.status")
    if case.status is not None and run.status != case.status:
        return verdict(WRONG_STATUS, f"expected status {case.status}, got {run.status}")
    if case.output is not None:
        difference = first_difference(case.output, run.output, by_lines)
        if difference:
            return verdict(WRONG_OUTPUT, difference)
    return verdict(PASSED)


def grade(program, cases, limits, checked_status, by_lines=False, environment=None):
    """The verdicts of `program` on `cases`, in order."""
    return [judge(case, run_case(program, case, limits, environment), limits, checked_status,
                  by_lines)
            for case in cases]


def report(title, verdicts):
    """The summary a person reads: a line for the program, one per case."""
    passed = sum(v.passed for v in verdicts)
    lines = [f"{title}: {passed} of {len(verdicts)} cases passed"]
    width = max((len(v.kind) for v in verdicts), default=0)
    for v in verdicts:
        detail = f": {v.detail}" if v.detail else ""
        lines.append(f"  {v.kind:<{width}}  {v.case}{detail}")
    return "\n".join(lines) + "\n"
