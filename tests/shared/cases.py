"""The table of console cases, shared by every platform: the native build
through pipes and a pseudo-terminal, and the Windows build under Wine in a
terminal.

A case runs the console driver with `args` (see tests/driver) and goes
through its `steps` in order: each step types a line (None: types nothing)
and then expects the exact bytes the program writes after it. On a pipe
the typed lines are the input, each ending in LF, and the output is
compared byte for byte; on a terminal each line is typed and Enter
pressed, and the screen shows the echoed line followed by the output.

`eof` cases end their input after the typed lines (end of a pipe, Ctrl+D
at the start of a line on a POSIX terminal); the Windows console has no
end of input, so they do not run there. `pipe_only` cases hold input that
only a pipe can give.
"""
from dataclasses import dataclass, field

FORMAT = b" <invalid signed integer format>\r\n"
OVERFLOW = b" <64-bit signed integer overflow>\r\n"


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


def _int(line, value, message=b""):
    flag = b"error" if message else b"ok"
    return (line, message + b"int " + value + b" " + flag + b"\r\n")


_INT_TABLE = [
    _int("0", b"+0"),
    _int("11", b"+11"),
    _int("+7", b"+7"),
    _int("-7", b"-7"),
    _int("  42", b"+42"),
    _int("\t-5", b"-5"),
    _int("12abc", b"+12"),
    _int("- 5", b"+0", FORMAT),
    _int("abc", b"+0", FORMAT),
    _int("+", b"+0", FORMAT),
    _int("-", b"+0", FORMAT),
    _int("9223372036854775807", b"+9223372036854775807"),
    _int("9223372036854775808", b"+0", OVERFLOW),
    _int("-9223372036854775808", b"-9223372036854775808"),
    _int("-9223372036854775809", b"+0", OVERFLOW),
    _int("-92233720368547758080", b"+0", OVERFLOW),
    _int("-46116860184273879040", b"+0", OVERFLOW),
    _int("9" * 85, b"+0", OVERFLOW),
    _int("0" * 22 + "42", b"+42"),
    _int("-0", b"+0"),
    _int("12 34", b"+12"),
    _int("+-5", b"+0", FORMAT),
    _int("-" + "0" * 78 + "5", b"+0"),
    _int("", b"+0"),
    _int("   ", b"+0"),
]

CASES = [
    Case("integer input table", ["int"] * len(_INT_TABLE), _INT_TABLE),
    Case("integer input after an over-long line", ["int", "int"],
         [_int("1" * 100, b"+0", OVERFLOW), _int("-3", b"-3")]),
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
         [(None, b"C0000000000029E2 8300000088C823F6 3A01BEABFB18BE87 0000000000000000 "
                 b"848B857975CAE1DF\r\n")]),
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
