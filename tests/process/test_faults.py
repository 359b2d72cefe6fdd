"""Faults at the process level: input that ends anywhere, standard streams
that are closed or unusable, a reader or a terminal that goes away, and a
line far longer than anything the program could hold."""
import contextlib
import os
import select
import signal
import subprocess
import tempfile
import termios
import threading
import time
import unittest

import skips

from cases import INTEGER_CAPACITY
from model import bytes_output, integer_output
import support
from support import DRIVER, MEMCHECK, WAITS, Terminal, check_memcheck, run_piped, wait_until, waiting_in

TIMEOUT = 30  # a read or a discarding loop that never ends fails here


def start(args, **streams):
    """Starts the driver with `args`."""
    return support.start([DRIVER] + args, **streams)


def cuts(data, capacity):
    """Where `data` is cut for the input to end there: after every byte.
    Under memcheck, where each cut costs a start of valgrind, a line is cut
    after its first bytes, around its end and line break, and either side
    of where a read of `capacity` bytes stops keeping it. The cuts left
    out differ from their neighbours only in where the text stops, which
    the run without memcheck checks."""
    if not MEMCHECK:
        return range(len(data) + 1)
    points = set()
    start = 0
    for line in data.splitlines(keepends=True):
        end = start + len(line)
        for offset in (0, 1, 2, capacity - 2, capacity - 1, capacity, capacity + 1):
            points.add(min(start + offset, end))
        points.update(range(max(start, end - 3), end + 1))
        start = end
    points.update(range(start, len(data) + 1))
    return sorted(points)


def finish(test, proc, stdin=None):
    """Waits for the process; returns (status, output)."""
    try:
        out, err = proc.communicate(stdin, timeout=TIMEOUT)
    except BaseException:
        proc.kill()
        proc.communicate()
        check_memcheck(proc, report=False)
        raise
    check_memcheck(proc)
    test.assertEqual(err, b"", "nothing on standard error")
    return proc.returncode, out


class EndOfInputAnywhere(unittest.TestCase):
    def test_line_input_cut_at_every_byte(self):
        # A line longer than the capacity (its rest is discarded), a line
        # ending in CR LF, a short one, a blank one.
        data = b"abcdefghij\nxy\r\n\nq\n"
        capacity, reads = 5, 5
        for kind in ("pipe", "file"):
            for cut in cuts(data, capacity):
                with self.subTest(stdin=kind, input=data[:cut]):
                    args = [f"bytes:{capacity}"] * reads
                    if kind == "pipe":
                        result = run_piped([DRIVER] + args, data[:cut], timeout=TIMEOUT)
                        status, out = result.returncode, result.stdout
                    else:
                        with tempfile.TemporaryFile() as f:
                            f.write(data[:cut])
                            f.seek(0)
                            proc = start(args, stdin=f, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE)
                            status, out = finish(self, proc)
                    self.assertEqual(status, 0)
                    self.assertEqual(out, bytes_output(data[:cut], capacity, reads))

    def test_integer_input_cut_at_every_byte(self):
        # The first line is longer than the characters that are looked at.
        data = b"  -9223372036854775808 and the rest " + b"9" * 60 + b"\n+17x\r\n-\n"
        self.assertGreater(data.index(b"\n"), INTEGER_CAPACITY)
        reads = 4
        for cut in cuts(data, INTEGER_CAPACITY):
            with self.subTest(input=data[:cut]):
                result = run_piped([DRIVER] + ["int"] * reads, data[:cut], timeout=TIMEOUT)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stdout, integer_output(data[:cut], reads))


def close_stdin():
    os.close(0)


# Standard inputs that no read can use, each a context manager giving
# (stdin, preexec_fn) for the driver.
@contextlib.contextmanager
def closed():
    yield None, close_stdin


@contextlib.contextmanager
def open_for_writing_only():
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "input")
        with open(path, "wb") as f:
            f.write(b"12\n34\n")
        with open(path, "wb", buffering=0) as write_only:
            yield write_only, None


@contextlib.contextmanager
def the_write_end_of_a_pipe():
    read_end, write_end = os.pipe()
    try:
        yield write_end, None
    finally:
        os.close(read_end)
        os.close(write_end)


@contextlib.contextmanager
def a_directory():
    with tempfile.TemporaryDirectory() as folder:
        fd = os.open(folder, os.O_RDONLY)
        try:
            yield fd, None
        finally:
            os.close(fd)


class UnreadableInput(unittest.TestCase):
    """Every read fails: each operation returns 0 at once."""

    ARGS = ["line:5", "bytes:1", "int", "line:80", "text:done", "newline"]
    EXPECTED = b"line +0 []\r\nbytes +0 \r\nint +0 ok\r\nline +0 []\r\ndone\r\n"
    STDINS = [closed, open_for_writing_only, the_write_end_of_a_pipe, a_directory]

    def test_every_operation_returns_0_at_once(self):
        for stdin in self.STDINS:
            with self.subTest(stdin=stdin.__name__), stdin() as (fd, preexec_fn):
                proc = start(self.ARGS, stdin=fd, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, preexec_fn=preexec_fn)
                self.assertEqual(finish(self, proc), (0, self.EXPECTED))


def close_stdout():
    os.close(1)


class UnwritableOutput(unittest.TestCase):
    """Output that cannot be written is lost; the program reads on and ends
    with its own status. A reader that has gone away ends the program, as
    a closed window ends a console program."""

    # About 300 KB of output (70 KB under memcheck): more than a pipe
    # holds, so that a reader that goes away part of the way leaves writes
    # still to come.
    WRITES = (["text:" + "x" * 10000] * -(-support.volume(300000) // 10000) +
              ["line:5", "int", "dec:-5", "newline"])
    STDIN = b"abcdefgh\n12\n"

    def run_case(self, endings, stdout, preexec_fn=None, reader=None):
        for ending, expected in endings:
            with self.subTest(ending=ending):
                proc = start(self.WRITES + ending, stdin=subprocess.PIPE, stdout=stdout,
                             stderr=subprocess.PIPE, preexec_fn=preexec_fn)
                if reader is not None:
                    reader()
                status, _ = finish(self, proc, self.STDIN)
                self.assertEqual(status, expected)

    ENDINGS = [([], 0), (["exit:7"], 7), (["exit:0"], 0)]
    BROKEN_PIPE = [(ending, -signal.SIGPIPE) for ending, _ in ENDINGS]

    def test_closed(self):
        self.run_case(self.ENDINGS, None, preexec_fn=close_stdout)

    def test_a_device_that_is_full(self):
        with open("/dev/full", "wb", buffering=0) as full:
            self.run_case(self.ENDINGS, full)

    def test_a_reader_gone_before_the_start(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            self.run_case(self.BROKEN_PIPE, write_end)
        finally:
            os.close(write_end)

    def test_a_reader_that_goes_away_part_of_the_way(self):
        for ending, expected in self.BROKEN_PIPE:
            read_end, write_end = os.pipe()

            def read_a_little_and_go(fd=read_end):
                self.assertEqual(os.read(fd, 100), b"x" * 100)
                os.close(fd)

            try:
                self.run_case([(ending, expected)], write_end, reader=read_a_little_and_go)
            finally:
                os.close(write_end)


class TerminalGoesAway(unittest.TestCase):
    def test_hang_up_while_the_rest_of_a_line_is_discarded(self):
        # Standard input is a terminal, standard output a pipe. Ctrl+D in
        # the middle of a line hands over the start of a line too long for
        # the buffer; the terminal goes away while its end is awaited.
        master, slave = os.openpty()
        proc = start(["line:5", "line:5", "int"], stdin=slave, stdout=subprocess.PIPE,
                     stderr=subprocess.PIPE, start_new_session=True)
        os.close(slave)
        # Typed once the program waits, and the hang-up once it has read
        # what was typed and waits again: bytes written to a terminal reach
        # its reader a moment later, and a program that slept before they
        # came is not yet waiting for the line's end.
        wait_until(lambda: waiting_in(proc.pid, WAITS), "the first read", TIMEOUT)
        reads = support.reads_done(proc.pid)
        os.write(master, b"abcdefgh\x04")
        wait_until(lambda: support.reads_done(proc.pid) > reads and waiting_in(proc.pid, WAITS),
                   "the rest of the line is awaited", TIMEOUT)
        os.close(master)
        status, out = finish(self, proc)
        self.assertEqual(status, 0)
        self.assertEqual(out, b"line +4 [abcd]\r\nline +0 []\r\nint +0 ok\r\n")

    def test_returning_from_main_with_line_input_off_puts_the_terminal_back(self):
        term = Terminal([DRIVER, "mode:0", "line:3"])
        self.addCleanup(term.kill)
        term.wait_for_flag(termios.ICANON, on=False, timeout=TIMEOUT)
        term.type(b"z")
        term.expect(b"line +1 [z]\r\n")
        self.assertEqual(term.finish(), 0)
        self.assertEqual(term.settings_after_exit, term.initial_settings)


def peak_memory_kib(pid):
    """The peak resident memory of a running process, in KiB. VmHWM counts
    from the program's start, unlike the peak that wait4() reports, which
    includes the copy of this interpreter that the child was before it
    started the program."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise AssertionError(f"no VmHWM for process {pid}")


def read_until(stream, expected, timeout):
    """Reads from `stream` until what came holds `expected`; returns it."""
    seen = b""
    deadline = time.monotonic() + timeout
    while expected not in seen:
        left = deadline - time.monotonic()
        ready, _, _ = select.select([stream], [], [], max(left, 0))
        chunk = os.read(stream.fileno(), 65536) if ready else b""
        if not chunk:
            raise AssertionError(f"{expected!r} never came; got {seen!r}")
        seen += chunk
    return seen


@skips.applies(not MEMCHECK, "memory under valgrind is valgrind's own")
class LongLineOnAPipe(unittest.TestCase):
    def run_line(self, megabytes):
        """Reads a line of `megabytes` MB and the next one; returns the peak
        memory, measured while the driver waits for a third line."""
        proc = start(["line:80"] * 3, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                     stderr=subprocess.DEVNULL)
        chunk = b"7" * (1 << 20)

        def feed():
            try:
                for _ in range(megabytes):
                    proc.stdin.write(chunk)
                proc.stdin.write(b"\nnext\n")
                proc.stdin.flush()
            except BrokenPipeError:
                pass

        writer = threading.Thread(target=feed)
        writer.start()
        expected = b"line +79 [" + b"7" * 79 + b"]\r\nline +4 [next]\r\n"
        try:
            out = read_until(proc.stdout, expected, TIMEOUT)
            peak = peak_memory_kib(proc.pid)
        finally:
            writer.join()
            # Closes standard input: the third line meets the end of input.
            out_rest, _ = proc.communicate(timeout=TIMEOUT)
            check_memcheck(proc)
        self.assertEqual(proc.returncode, 0, f"{megabytes} MB line")
        self.assertEqual(out + out_rest, expected + b"line +0 []\r\n", f"{megabytes} MB line")
        return peak

    def test_memory_stays_bounded_and_the_rest_is_discarded(self):
        small = self.run_line(1)
        large = self.run_line(50)
        # Holding even a fifth of the long line would show.
        self.assertLess(large - small, 10 * 1024,
                        f"peak memory {small} KiB for 1 MB, {large} KiB for 50 MB")


if __name__ == "__main__":
    unittest.main()
