"""Line editing on a terminal: keys typed one at a time, as a person types
them, on a pseudo-terminal; the line the program receives and the screen
the user sees, read with a terminal emulator (pyte)."""
import re
import termios
import unittest

import skips
import support
from editing_keys import TABLE, posix_bytes
from support import DRIVER, Terminal, reads_done, wait_until

try:
    import pyte
except ImportError:  # the tests say so rather than pass
    pyte = None

LEFT, RIGHT, UP, DOWN = b"\x1b[D", b"\x1b[C", b"\x1b[A", b"\x1b[B"
HOME, END, INSERT, DELETE = b"\x1b[H", b"\x1b[F", b"\x1b[2~", b"\x1b[3~"
PAGE_UP, PAGE_DOWN, F8 = b"\x1b[5~", b"\x1b[6~", b"\x1b[19~"
CTRL_LEFT, CTRL_RIGHT = b"\x1b[1;5D", b"\x1b[1;5C"
ESC, BACKSPACE, ENTER = b"\x1b", b"\x7f", b"\r"
PROMPT = "> "


def wrapped(text, width):
    return [text[i:i + width] for i in range(0, len(text), width)]


@skips.needs(pyte is not None, "pyte", "not installed for this interpreter: python3-pyte")
class LineEditing(unittest.TestCase):
    def start(self, args, size=(24, 80)):
        term = Terminal([DRIVER] + args, size=size)
        self.addCleanup(term.kill)
        self.size = size
        return term

    def waits_for_a_key(self, term):
        """The program waits for input: the editor with no deadline (ppoll
        with no time given, not the short wait that follows an Esc), or a
        plain read."""
        try:
            with open(f"/proc/{term.proc.pid}/syscall") as syscall:
                call = syscall.read().split()
        except (FileNotFoundError, ProcessLookupError):
            return False
        if not support.waiting_in(term.proc.pid, support.WAITS):
            return False
        return len(call) > 3 and (call[0] == str(support.READ) or
                                  (call[0] == str(support.PPOLL) and int(call[3], 16) == 0))

    def type_keys(self, term, keys):
        """Types each key once the editor waits for one, as a person types."""
        wait_until(lambda: self.waits_for_a_key(term), "the editor waits for a key", 30)
        for key in keys:
            before = reads_done(term.proc.pid)
            term.type(key)
            wait_until(lambda: reads_done(term.proc.pid) > before and
                       (self.waits_for_a_key(term) or term.proc.poll() is not None),
                       f"the editor took {key!r}", 30)

    def screen(self, term):
        rows, columns = self.size
        screen = pyte.Screen(columns, rows)
        pyte.ByteStream(screen).feed(term.seen)
        return [row.rstrip() for row in screen.display]

    def received(self, term):
        return re.findall(rb"line \+\d+ \[(.*?)\]\r\n", term.screen())

    def test_key_table(self):
        for name, keys, line, _ in TABLE:
            with self.subTest(name):
                term = self.start([f"text:{PROMPT}", "line:80"])
                self.type_keys(term, [posix_bytes(key) for key in keys])
                self.assertEqual(term.finish(), 0)
                self.assertEqual(self.received(term), [line.encode()])
                count = len(line.encode())
                self.assertEqual(self.screen(term)[:3],
                                 [PROMPT + line, f"line +{count} [{line}]", ""])

    def test_a_long_line_wraps_and_stays_editable(self):
        # 25 columns: the prompt and 40 letters take two rows and a bit.
        letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN"
        term = self.start([f"text:{PROMPT}", "line:80"], size=(10, 25))
        self.type_keys(term, [letters.encode(), HOME, b"<", END, b">", HOME, CTRL_RIGHT, LEFT,
                              LEFT, BACKSPACE, ENTER])
        self.assertEqual(term.finish(), 0)
        line = "<" + letters[:-2] + letters[-1] + ">"
        self.assertEqual(self.received(term), [line.encode()])
        rows = wrapped(PROMPT + line, 25) + wrapped(f"line +{len(line)} [{line}]", 25)
        self.assertEqual(self.screen(term)[:len(rows)], rows)

    def test_a_line_that_ends_at_the_right_margin(self):
        # The prompt and 23 letters fill the 25 columns exactly: Enter starts
        # the next row, with no empty row between.
        term = self.start([f"text:{PROMPT}", "line:80", "text:after"], size=(10, 25))
        self.type_keys(term, [b"x" * 23, LEFT, RIGHT, ENTER])
        self.assertEqual(term.finish(), 0)
        rows = [PROMPT + "x" * 23] + wrapped(f"line +23 [{'x' * 23}]", 25) + ["after"]
        self.assertEqual(self.screen(term)[:4], rows)

    def test_history(self):
        term = self.start([f"text:{PROMPT}", "line:20"] * 2 +
                          # a password: echo off, never stored
                          ["mode:3", "line:20", "mode:7"] +
                          [f"text:{PROMPT}", "line:20"] * 2 +
                          # a line cut short by the program, stored whole
                          [f"text:{PROMPT}", "line:4"] +
                          [f"text:{PROMPT}", "line:20"] * 5)
        self.type_keys(term, [b"first", ENTER, b"second", ENTER])
        term.wait_for_flag(termios.ECHO, on=False)
        support.type_and_wait(term, b"secret" + ENTER)
        self.type_keys(term, [UP, ENTER])  # the last line with echo on
        self.type_keys(term, [ENTER])  # an empty line, never stored
        self.type_keys(term, [b"abcdefgh", ENTER])
        self.type_keys(term, [UP, ENTER])
        self.type_keys(term, [UP, UP, UP, ENTER])
        self.type_keys(term, [PAGE_UP, DOWN, ENTER])
        self.type_keys(term, [b"a", F8, ENTER])  # the newest line starting with "a"
        self.type_keys(term, [b"f", F8, ENTER])
        self.assertEqual(term.finish(), 0)
        self.assertEqual(self.received(term),
                         [b"first", b"second", b"secret", b"second", b"", b"abc", b"abcdefgh",
                          b"first", b"second", b"abcdefgh", b"first"])
        # The password shows only in what the program writes.
        self.assertEqual([row for row in self.screen(term) if "secret" in row],
                         ["line +6 [secret]"])


if __name__ == "__main__":
    unittest.main()
