"""Tables that the test suites share: the facts that facts.h beside this
file gives the C++ tests (the two messages of integer input among them),
the integer-input cases, and the console cases. The whole-process tests
run them through pipes and a pseudo-terminal, the example tests type the
integer cases into the converter, and the Windows build runs them under
Wine in a terminal.

A console case runs the console driver with `args` (see tests/driver) and
goes through its `steps` in order: each step types a line (None: types
nothing) and then expects the exact bytes the program writes after it. On
a pipe the typed lines are the input, each ending in LF, and the output is
compared byte for byte; on a terminal each line is typed and Enter
pressed, and the screen shows the echoed line followed by the output.

`eof` cases end their input after the typed lines (end of a pipe, Ctrl+D
at the start of a line on a POSIX terminal); the Windows console has no
end of input, so they do not run there. `pipe_only` cases hold input that
only a pipe can give.
"""
import os
import re
from dataclasses import dataclass, field


with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "facts.h")) as _header:
    _FACTS = _header.read()


def _text(macro):
    """The text of a macro of facts.h that is a string: its literals joined,
    over as many lines as it runs on."""
    body = re.search(rf"^#define {macro}\b((?:.*\\\n)*.*)$", _FACTS, re.M).group(1)
    return "".join(re.findall(r'"([^"]*)"', body))


def _numbers(name):
    """The values of a constant of facts.h, a number or an array of them."""
    value = re.search(rf"\b{name}(?:\[\])? = ([^;]*);", _FACTS).group(1)
    return [int(n, 0) for n in re.findall(r"0x[0-9A-Fa-f]+|\d+", value)]


# The two messages, each with the line break that follows it.
FORMAT = _text("FORMAT_MESSAGE").encode() + b"\r\n"
OVERFLOW = _text("OVERFLOW_MESSAGE").encode() + b"\r\n"
# The kernel services, the only functions the library calls outside itself.
SERVICES = set(_text("KERNEL_SERVICES").split())
# The bytes of the buffer integer input reads a line into (console.h
# gives it): the first INTEGER_CAPACITY - 1 characters of a line are
# looked at.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "library",
                       "include", "console.h")) as _header:
    INTEGER_CAPACITY = int(re.search(r"^#define CONSOLE_INTEGER_LINE_CAPACITY (\d+)$",
                                     _header.read(), re.M).group(1))
# The input mode that a console starts with.
[STARTING_MODE] = _numbers("kStartingMode")
# The generator's first values from its state at load.
FIRST_RANDOM_VALUES = _numbers("kFirstRandomValues")

# (typed line, what integer input reads it as: the value, or the message
# it writes, giving 0 with the error indicator set)
INTEGER_CASES = [
    # Values: one optional sign, blanks and tabs in front, and whatever
    # follows the digits ignored.
    ("0", 0),
    ("11", 11),
    ("+7", 7),
    ("-7", -7),
    ("+0", 0),
    ("-0", 0),
    ("  42", 42),
    ("\t-5", -5),
    ("  +42", 42),
    ("42  ", 42),
    ("12abc", 12),
    ("12 34", 12),
    ("0" * 22 + "42", 42),  # leading zeros never overflow
    # Empty and blank lines read as 0, with no message.
    ("", 0),
    ("   ", 0),
    ("\t \t", 0),
    # No digit right after the optional sign.
    ("- 5", FORMAT),
    ("abc", FORMAT),
    ("+", FORMAT),
    ("-", FORMAT),
    ("+-5", FORMAT),
    ("--5", FORMAT),
    ("  -", FORMAT),
    ("x12", FORMAT),
    # The edges of the range, where the last digit decides.
    ("9223372036854775807", 9223372036854775807),
    ("9223372036854775806", 9223372036854775806),
    ("9223372036854775799", 9223372036854775799),
    ("922337203685477580", 922337203685477580),
    ("9223372036854775808", OVERFLOW),
    ("9223372036854775809", OVERFLOW),
    ("9223372036854775810", OVERFLOW),
    ("+9223372036854775808", OVERFLOW),
    ("-9223372036854775807", -9223372036854775807),
    ("-9223372036854775808", -9223372036854775808),
    ("-9223372036854775808x", -9223372036854775808),
    ("-00009223372036854775808", -9223372036854775808),
    ("-9223372036854775799", -9223372036854775799),
    ("-9223372036854775809", OVERFLOW),
    ("-9223372036854775810", OVERFLOW),
    ("-92233720368547758080", OVERFLOW),
    ("-46116860184273879040", OVERFLOW),
    ("18446744073709551615", OVERFLOW),
    ("18446744073709551616", OVERFLOW),
    ("99999999999999999999", OVERFLOW),
    # Values around the widths of the hexadecimal forms.
    ("1", 1),
    ("-1", -1),
    ("255", 255),
    ("256", 256),
    ("-128", -128),
    ("300", 300),
    ("65535", 65535),
    ("65536", 65536),
    ("4294967295", 4294967295),
    ("4294967296", 4294967296),
    ("-4294967296", -4294967296),
    ("3735928559", 0xDEADBEEF),
    # Only the first INTEGER_CAPACITY - 1 characters of a line are looked
    # at: the 5 is the last of them, then the first after them.
    ("9" * (INTEGER_CAPACITY + 5), OVERFLOW),
    ("0" * (INTEGER_CAPACITY - 2) + "5", 5),
    ("-" + "0" * (INTEGER_CAPACITY - 2) + "5", 0),
]


# Byte streams whose lines end in either way, or not at all: (input,
# capacity, what each of two line reads keeps).
STREAM_LINES = [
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


def lines_shown(kept):
    """What the driver shows for line reads that kept the texts `kept`."""
    return b"".join(b"line +%d [%s]\r\n" % (len(k), k) for k in kept)


@dataclass
class Case:
    name: str
    args: list
    steps: list = field(default_factory=list)  # (typed line or None, bytes written)
    eof: bool = False
    pipe_only: bool = False

    def typed(self):
        return [line for line, _ in self.steps if line is not None]

    def output(self):
        return b"".join(out for _, out in self.steps)


def _int(line, meaning):
    """A step of the console driver's "int" for one integer case."""
    if isinstance(meaning, bytes):
        return (line, meaning + b"int +0 error\r\n")
    return (line, b"int %+d ok\r\n" % meaning)


_INT_TABLE = [_int(line, meaning) for line, meaning in INTEGER_CASES]

CASES = [
    Case("integer input table", ["int"] * len(_INT_TABLE), _INT_TABLE),
    Case("integer input after an over-long line", ["int", "int"],
         [_int("1" * 100, OVERFLOW), _int("-3", -3)]),
    Case("line input with capacity 5", ["line:5"] * 6, [
        ("", b"line +0 []\r\n"),
        ("abc", b"line +3 [abc]\r\n"),
        ("abcd", b"line +4 [abcd]\r\n"),
        ("abcde", b"line +4 [abcd]\r\n"),
        ("abcdef", b"line +4 [abcd]\r\n"),
        ("  x y ", b"line +4 [  x ]\r\n"),
    ]),
    Case("line input with capacities 1 and 2", ["line:1", "line:2", "line:2"], [
        ("hello", b"line +0 []\r\n"),
        ("a", b"line +1 [a]\r\n"),
        ("ab", b"line +1 [a]\r\n"),
    ]),
    Case("a long line, then the next", ["line:8", "line:80"], [
        ("x" * 300, b"line +7 [xxxxxxx]\r\n"),
        ("next line", b"line +9 [next line]\r\n"),
    ]),
    Case("text output", ["text:hello", "newline", "text:", "text:a\tb", "newline"],
         [(None, b"hello\r\na\tb\r\n")]),
    Case("decimal output", ["dec:0", "dec:1", "dec:11", "dec:-1", "dec:1234567890",
                            "dec:9223372036854775807", "dec:-9223372036854775808", "dec:7",
                            "newline"],
         [(None, b"+0+1+11-1+1234567890+9223372036854775807-9223372036854775808+7\r\n")]),
    Case("hexadecimal output", ["hex:0xAB:1", "text: ", "hex:0x1234:1", "text: ", "hex:0:2",
                                "text: ", "hex:0x1234:2", "text: ", "hex:0xDEADBEEF:4",
                                "text: ", "hex:0xAB:3", "text: ", "hex32:0x0123456789ABCDEF",
                                "text: ", "hex64:0xDEADBEEF", "text: ",
                                "hex64:0xFFFFFFFFFFFFFFFF", "text: ", "hex:0xff:4294967297",
                                "newline"],
         [(None, b"AB 34 0000 1234 DEADBEEF 00000000000000AB 89ABCDEF 00000000DEADBEEF "
                 b"FFFFFFFFFFFFFFFF 00000000000000FF\r\n")]),
    Case("generator from load", ["next", "text: ", "next", "text: ", "next", "text: ",
                                 "below:1", "text: ", "below:0", "newline"],
         # RandomBelow(1) is 0 and takes the fourth value; RandomBelow(0) is
         # the fifth as it is.
         [(None, b"%016X %016X %016X 0000000000000000 %016X\r\n"
                 % tuple(FIRST_RANDOM_VALUES[i] for i in (0, 1, 2, 4)))]),
    Case("text operations", ["length:", "length:hello", "text: ", "copy:abc", "text: ",
                             "compare::", "compare:a:", "compare::a", "compare:abc:abd",
                             "compare:abd:abc", "compare:ab:abc", "compare:abc:abc",
                             "text: ", "digit:47", "digit:48", "digit:57", "digit:58",
                             "digit:0", "newline"],
         [(None, b"+0+5 abc +0+1-1-1+1-1+0 01100\r\n")]),
    Case("end of input", ["line:10", "int", "line:10"],
         [("first", b"line +5 [first]\r\n"), (None, b"int +0 ok\r\nline +0 []\r\n")],
         eof=True),
]
