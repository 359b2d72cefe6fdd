"""The console on pipes: typed lines in, exact bytes out."""
import unittest

from cases import CASES, FORMAT
from model import bytes_output, integer_output
from support import DRIVER, run_piped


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
        cases = [
            # (input, capacity, what each of two reads keeps)
            (b"abc\r\ndef\r\n", 10, [b"abc", b"def"]),
            (b"abc\ndef", 10, [b"abc", b"def"]),       # a last line with no line break
            (b"abc\r\ndef\r", 10, [b"abc", b"def\r"]),  # a lone CR stays
            (b"a\rb\nc\n", 10, [b"a\rb", b"c"]),
            (b"\n\n", 10, [b"", b""]),
            (b"\r\n\r\n", 10, [b"", b""]),
            (b"abcd\r\nx\n", 5, [b"abcd", b"x"]),       # CR LF of a line that just fits
            (b"abc\r\nx\n", 5, [b"abc", b"x"]),
            (b"abcdefgh", 5, [b"abcd", b""]),           # ends inside the discarded rest
            (b"", 5, [b"", b""]),
        ]
        for data, capacity, kept in cases:
            with self.subTest(input=data, capacity=capacity):
                status, out, _ = run([f"line:{capacity}"] * 2, data)
                expected = b"".join(b"line +%d [%s]\r\n" % (len(k), k) for k in kept)
                self.assertEqual(status, 0)
                self.assertEqual(out, expected)

    def test_every_byte_value_inside_a_line(self):
        for byte in range(256):
            if byte in (10, 13, 0):
                continue
            with self.subTest(byte=byte):
                line = b"<" + bytes([byte]) + b">"
                status, out, _ = run(["line:10", "int"], line + b"\n5\n")
                self.assertEqual(status, 0)
                self.assertEqual(out, b"line +3 [" + line + b"]\r\nint +5 ok\r\n")

    def check_line_by_line(self, lines, out, expected_for):
        """Compares `out` with what each line should give, naming the first
        line that went wrong."""
        at = 0
        for line in lines:
            expected = expected_for(line)
            self.assertEqual(out[at:at + len(expected)], expected, f"typed line {line!r}")
            at += len(expected)
        self.assertEqual(out[at:], b"", "nothing after the last line")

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
        long_line = b"7" * 200000
        status, out, _ = run(["line:6", "line:300000", "int"],
                             b"123456789\n" + long_line + b"\n-12\n")
        self.assertEqual(status, 0)
        self.assertEqual(out, b"line +5 [12345]\r\nline +200000 [" + long_line +
                         b"]\r\nint -12 ok\r\n")


if __name__ == "__main__":
    unittest.main()
