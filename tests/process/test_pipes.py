"""The console on pipes: typed lines in, exact bytes out."""
import fcntl
import os
import signal
import subprocess
import termios
import unittest

from cases import CASES, FORMAT, STREAM_LINES, lines_shown
from model import bytes_output, integer_output
import support
from support import DRIVER, POLL, PPOLL, check_memcheck, run_piped, wait_until, waiting_in


def run(args, stdin):
    result = run_piped([DRIVER] + args, stdin)
    return result.returncode, result.stdout, result.stderr


class TableOnPipes(unittest.TestCase):
    def test_every_case(self):
        for case in CASES:
            with self.subTest(case.name):
                stdin = b"".join(line.encode("latin-1") + b"\n" for line in case.typed())
                status, out, err = run(case.args, stdin)
                self.assertEqual((status, err), (0, b""))
                self.assertEqual(out, case.output())


class PipeInput(unittest.TestCase):
    def test_line_endings_and_last_lines(self):
        for data, capacity, kept in STREAM_LINES:
            with self.subTest(input=data, capacity=capacity):
                status, out, _ = run([f"line:{capacity}"] * 2, data)
                self.assertEqual(status, 0)
                self.assertEqual(out, lines_shown(kept))

    def check_line_by_line(self, lines, out, expected_for):
        """Compares `out` with what each line should give, naming the first
        line that went wrong."""
        at = 0
        for line in lines:
            expected = expected_for(line)
            self.assertEqual(out[at:at + len(expected)], expected, f"typed line {line!r}")
            at += len(expected)
        self.assertEqual(out[at:], b"", "nothing after the last line")

    def test_every_byte_value_inside_a_line(self):
        # Each line is read as text, then the number on the next line.
        lines = [b"<" + bytes([b]) + b">" for b in range(256) if b not in (10, 13, 0)]
        status, out, err = run(["line:10", "int"] * len(lines),
                               b"".join(line + b"\n5\n" for line in lines))
        self.assertEqual((status, err), (0, b""))
        self.check_line_by_line(lines, out,
                                lambda line: b"line +3 [" + line + b"]\r\nint +5 ok\r\n")

    def test_every_byte_value_is_kept_exactly(self):
        # LF ends a line; every other value, NUL and CR included, is kept:
        # all of them in one line, then each last in a line and first in a
        # line (a CR last in a line is the CR of the line's CR LF).
        every = bytes(b for b in range(256) if b != 10)
        lines = [every] + [b"x" + bytes([b]) for b in every] + [bytes([b]) + b"x" for b in every]
        status, out, err = run(["bytes:300"] * len(lines), b"".join(l + b"\n" for l in lines))
        self.assertEqual((status, err), (0, b""))
        self.check_line_by_line(lines, out, lambda line: bytes_output(line + b"\n", 300, 1))

    def test_every_byte_value_around_a_number(self):
        lines = []
        for b in (bytes([b]) for b in range(256) if b != 10):
            lines += [b + b"7", b"7" + b, b"-" + b + b"7", b + b]
        status, out, err = run(["int"] * len(lines), b"".join(l + b"\n" for l in lines))
        self.assertEqual((status, err), (0, b""))
        self.check_line_by_line(lines, out, lambda line: integer_output(line + b"\n", 1))

    def test_nul_and_cr_bytes_are_kept_and_counted(self):
        status, out, _ = run(["line:10", "line:10"], b"a\0b\n\rx\r\r\n")
        self.assertEqual(status, 0)
        # The driver shows the text up to its first NUL; the count is all of it.
        self.assertEqual(out, b"line +3 [a]\r\nline +3 [\rx\r]\r\n")

    def test_bad_number_then_good_one(self):
        status, out, _ = run(["int", "int"], b"12x\n-x\n")
        self.assertEqual(out, b"int +12 ok\r\n" + FORMAT + b"int +0 error\r\n")
        self.assertEqual(status, 0)

    def test_lines_longer_than_the_input_buffer(self):
        long_line = b"7" * support.volume(200000)
        status, out, _ = run(["line:6", "line:300000", "int"],
                             b"123456789\n" + long_line + b"\n-12\n")
        self.assertEqual(status, 0)
        self.assertEqual(out, b"line +5 [12345]\r\nline +%d [" % len(long_line) + long_line +
                         b"]\r\nint -12 ok\r\n")


def queued(fd):
    """The number of bytes waiting in a pipe."""
    return int.from_bytes(fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4), "little")


class NonBlockingStreams(unittest.TestCase):
    """A parent may leave O_NONBLOCK on a pipe it shares with the program:
    the program then waits for the pipe as it would without it."""

    def run_with(self, args, stdin, stdout):
        proc = support.start([DRIVER] + args, stdin=stdin, stdout=stdout,
                             stderr=subprocess.PIPE)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.wait()))
        self.addCleanup(proc.stderr.close)
        return proc

    def test_a_line_that_comes_in_two_pieces(self):
        read_end, write_end = os.pipe()
        self.addCleanup(os.close, read_end)
        os.set_blocking(read_end, False)
        proc = self.run_with(["line:30", "line:30", "line:30"], read_end, subprocess.PIPE)
        os.write(write_end, b"first ")
        # Once the program has taken the first piece and waits for more.
        wait_until(lambda: proc.poll() is not None or
                   (queued(read_end) == 0 and waiting_in(proc.pid, [POLL, PPOLL])),
                   "the program waits for the rest of the line")
        os.write(write_end, b"half\nnext\n")
        os.close(write_end)
        out, err = proc.communicate(timeout=30)
        check_memcheck(proc)
        self.assertEqual((proc.returncode, err), (0, b""))
        self.assertEqual(out, b"line +10 [first half]\r\nline +4 [next]\r\nline +0 []\r\n")

    def test_a_text_larger_than_the_pipe(self):
        text = bytes(ord("a") + i % 26 for i in range(support.volume(100000)))
        read_end, write_end = os.pipe()
        os.set_blocking(write_end, False)
        with os.fdopen(read_end, "rb") as reader:
            proc = self.run_with(["text:" + text.decode()], subprocess.DEVNULL, write_end)
            os.close(write_end)
            # Only once the pipe is full does the reader start.
            wait_until(lambda: proc.poll() is not None or queued(read_end) >= support.BUFFER,
                       "the pipe fills")
            out = reader.read()
        self.assertEqual(proc.wait(timeout=30), 0)
        check_memcheck(proc)
        self.assertEqual(len(out), len(text))
        self.assertEqual(out, text)


class ReaderGoneAway(unittest.TestCase):
    def test_a_pipeline_ends_when_its_reader_does(self):
        # yes 5 | driver | head -c 40. With SIGPIPE ignored by the parent
        # (and so by the program) the process still ends, with the status a
        # shell shows for SIGPIPE, as the Windows build does.
        for disposition, expected in ((signal.SIG_DFL, -signal.SIGPIPE), (signal.SIG_IGN, 141)):
            with self.subTest(sigpipe=disposition.name):
                self.run_pipeline(disposition, expected)

    def run_pipeline(self, disposition, expected):
        reads = 20000
        yes = subprocess.Popen(["yes", "5"], stdout=subprocess.PIPE)
        proc = support.start([DRIVER] + ["int"] * reads, stdin=yes.stdout,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             preexec_fn=lambda: signal.signal(signal.SIGPIPE, disposition))
        yes.stdout.close()
        head = subprocess.Popen(["head", "-c", "40"], stdin=proc.stdout, stdout=subprocess.PIPE)
        proc.stdout.close()
        try:
            out, _ = head.communicate(timeout=30)
            err = proc.stderr.read()
            status = proc.wait(timeout=30)
        finally:
            for p in (yes, proc, head):
                if p.poll() is None:
                    p.kill()
                    p.wait()
        yes.wait()
        proc.stderr.close()
        check_memcheck(proc)
        self.assertEqual(out, (b"int +5 ok\r\n" * 4)[:40])
        self.assertEqual((status, err), (expected, b""))

    def test_a_child_finds_sigpipe_at_its_default(self):
        result = run_piped([DRIVER, "text:started", "newline", "run:grep SigIgn /proc/self/status"])
        self.assertEqual(result.returncode, 0)
        lines = result.stdout.split(b"\r\n")
        self.assertEqual(lines[0], b"started")
        ignored = int(lines[1].split()[1], 16)
        self.assertFalse(ignored & (1 << (signal.SIGPIPE - 1)), "SIGPIPE is not ignored")


if __name__ == "__main__":
    unittest.main()
