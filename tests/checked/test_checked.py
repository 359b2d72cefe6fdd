"""The checked library (console::checked): a broken call ends the process
with CONSOLE_CHECK_FAILED_STATUS and one line on standard error that names
the operation, the rule and the value seen; a call that breaks nothing
runs as with the plain library, byte for byte.

The programs are broken_call.nasm, one case each (checked_<case>), and
lucky (examples/) linked with the checked and with the plain library.
Natively they run on pipes. With WINDOWS=1 they are Windows programs run
under Wine: those with console::checked on a console in a terminal, where
the line shows on the screen, those with console::checked_streams
(checked_<case>_streams) on files."""
import os
import re
import subprocess
import unittest

import skips

SOURCE_DIR = os.environ.get("SOURCE_DIR", "")
PROGRAMS = os.environ.get("CHECKED_PROGRAMS", "")
WINDOWS = os.environ.get("WINDOWS") == "1"
SUFFIX = ".exe" if WINDOWS else ""
LUCKY = os.environ.get("LUCKY_EXE", "")
LUCKY_CHECKED = os.environ.get("LUCKY_CHECKED_EXE", "")

with open(os.path.join(SOURCE_DIR, "library", "include", "console.h")) as header:
    STATUS = int(re.search(r"#define CONSOLE_CHECK_FAILED_STATUS (\d+)", header.read()).group(1))

# The first two arguments' registers in the platform's convention.
FIRST, SECOND = ("RCX", "RDX") if WINDOWS else ("RDI", "RSI")
TEXT = "pass the address of a NUL-terminated text"

# Case of broken_call.nasm: the line it must write, {rsp} standing for RSP
# at the call in 16 hexadecimal digits.
BROKEN = {
    "stack": "PutText: the stack is 8 bytes off a multiple of 16 at the call (RSP = {rsp}); "
             "subtract 8 more before the call",
    "direction": "TextCopy: the direction flag is set at the call; clear it with cld before the call",
    "null_text": f"PutText: the text's address in {FIRST} is 0; {TEXT}",
    "null_buffer": f"GetLine: the buffer's address in {SECOND} is 0 with a capacity of 5 bytes "
                   f"in {FIRST}; pass the address of a buffer of that many bytes, or a capacity of 0",
    "null_second": f"TextCompare: the second text's address in {SECOND} is 0; {TEXT}",
}
if WINDOWS:
    # The Microsoft x64 convention passes the address for a 16-byte result.
    BROKEN["null_result"] = ("GetSigned64: the result's address in RCX is 0; pass the address "
                             "of 16 bytes for the value and the error flag")

# Cases that break no rule: what they write to standard output.
ALLOWED = {"capacity_zero": b""}
if WINDOWS:
    # The four values the caller kept where the shadow space goes: filled.
    ALLOWED["shadow"] = b"CCCCCCCCCCCCCCCC\r\n" * 4


def pattern(line):
    return re.escape(line).replace(re.escape("{rsp}"), "(?P<rsp>[0-9A-F]{16})")


def program(case, streams=False):
    return os.path.join(PROGRAMS, f"checked_{case}{'_streams' if streams else ''}{SUFFIX}")


def run_native(path, typed=b""):
    """(status, output, errors) of `path` run on pipes."""
    done = subprocess.run([path], input=typed, capture_output=True, timeout=60)
    return done.returncode, done.stdout, done.stderr


class BrokenCallTest(unittest.TestCase):
    def check_line(self, case, line):
        match = re.fullmatch(pattern(BROKEN[case]), line)
        self.assertIsNotNone(match, f"{case}: {line!r}")
        if "rsp" in match.groupdict():
            self.assertEqual(int(match.group("rsp"), 16) % 16, 8, f"{case}: {line!r}")

    def check_runs(self, run):
        """Each case run by `run` (case -> status, output, errors), with its
        output and its errors apart: the one line on the errors alone."""
        for case in BROKEN:
            with self.subTest(case=case):
                status, out, err = run(case)
                self.assertEqual(status, STATUS, f"{case}: errors {err!r}")
                self.assertEqual(out, b"")
                self.assertTrue(err.endswith(b"\r\n"), f"{case}: {err!r}")
                self.check_line(case, err[:-2].decode())
        for case, shown in ALLOWED.items():
            with self.subTest(case=case):
                self.assertEqual(run(case), (0, shown, b""))

    @unittest.skipIf(WINDOWS, "a native program")
    def test_native(self):
        self.check_runs(lambda case: run_native(program(case)))

    @unittest.skipUnless(WINDOWS, "a Windows program")
    def test_on_a_console_under_wine(self):
        from wine import Pane
        for case in BROKEN:
            with self.subTest(case=case), Pane(program(case), []) as pane:
                rows, status = pane.wait_for_exit()
                self.assertEqual(status, STATUS, f"{case}: screen {rows}")
                self.assertEqual(len(rows), 1, f"{case}: screen {rows}")
                self.check_line(case, rows[0])
        for case, shown in ALLOWED.items():
            with self.subTest(case=case), Pane(program(case), []) as pane:
                rows, status = pane.wait_for_exit()
                self.assertEqual((rows, status), (shown.decode().split("\r\n")[:-1], 0))

    @unittest.skipUnless(WINDOWS and os.path.exists(program("stack", streams=True)),
                         "a Windows program with the stream services")
    def test_on_files_under_wine(self):
        from wine import run_wine
        self.check_runs(lambda case: run_wine([program(case, streams=True)]))


# Lines typed into lucky: a name, then numbers, a bad line, an overflow,
# and 0 to end.
LUCKY_TYPED = b"Ada\n255\nabc\n-1\n99999999999999999999\n-9223372036854775808\n0\n"


@skips.needs(LUCKY and LUCKY_CHECKED, "nasm", "lucky is not built")
class CorrectProgramTest(unittest.TestCase):
    def test_lucky_shows_the_same_bytes_with_both_libraries(self):
        if WINDOWS:
            from wine import keep_wine_server, run_on_pipes
            keep_wine_server()
            plain, checked = (run_on_pipes([path], LUCKY_TYPED) for path in (LUCKY, LUCKY_CHECKED))
        else:
            plain, checked = (run_native(path, LUCKY_TYPED) for path in (LUCKY, LUCKY_CHECKED))
        self.assertEqual(checked, plain)
        self.assertEqual(plain[0], 0)
        self.assertIn(b"Bye, Ada.", plain[1])


if __name__ == "__main__":
    unittest.main()
