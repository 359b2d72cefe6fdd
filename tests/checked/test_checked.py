"""The checked library: a broken call ends the process with
CONSOLE_CHECK_FAILED_STATUS and one line on standard error that names the
procedure, the rule or the register and value, and the place of the call;
a call that breaks nothing runs as with the plain library, byte for byte,
also with the calls traced.

The programs are broken_call.nasm, one case each, and lucky (examples/)
linked with the checked and with the plain library. Natively they run on
pipes, in the System V convention (checked_sysv_<case>) and as programs
written for Windows (checked_ms_<case>, console::ms_abi_checked). With
WINDOWS=1 they are Windows programs run under Wine: those with
console::checked (checked_checked_<case>) on a console in a terminal,
where the line shows on the screen, those with console::checked_streams
(checked_checked_streams_<case>) on files."""
import os
import re
import subprocess
import tempfile
import unittest

import operations
import skips

SOURCE_DIR = os.environ.get("SOURCE_DIR", "")
PROGRAMS = os.environ.get("CHECKED_PROGRAMS", "")
WINDOWS = os.environ.get("WINDOWS") == "1"
MS_ABI = os.environ.get("MS_ABI") == "1"
LUCKY = os.environ.get("LUCKY_EXE", "")
LUCKY_CHECKED = os.environ.get("LUCKY_CHECKED_EXE", "")


def case_list(name):
    return [case for case in os.environ.get(name, "").split(",") if case]


CASES = {"windows": case_list("CHECKED_CASES_WINDOWS"),
         "system_v": case_list("CHECKED_CASES_SYSTEM_V")}

with open(os.path.join(SOURCE_DIR, "library", "include", "console.h")) as header:
    text = header.read()
    STATUS = int(re.search(r"#define CONSOLE_CHECK_FAILED_STATUS (\d+)", text).group(1))
    NO_CONSOLE_STATUS = int(re.search(r"#define CONSOLE_NO_CONSOLE_STATUS (\d+)", text).group(1))
    PATTERN = int(re.search(r"#define CONSOLE_CHECKED_PATTERN (0x[0-9A-F]+)", text).group(1), 16)

HEX = "[0-9A-F]{16}"
# Where the call was made: the entry's label and offset, from the symbol
# table that every build of these programs keeps.
PLACE = rf"BrokenCallEntry\+0x[0-9A-F]+ \({HEX}\)"
TEXT = "pass the address of a NUL-terminated text"
LEA = "mov loads the value at a label, lea \\(offset in MASM\\) its address"

# Each case of broken_call.nasm: the line it must write to standard error,
# a regular expression in which {first}, {second} and {other} stand for
# the first and second argument registers of the convention and the other
# convention's first, and {wrong} for the name of the other convention's
# registers; or, for a case that breaks no rule, the bytes of its output
# (bytes, standard output) or a check of its errors (a function).
BROKEN = {
    "stack": r"PutText: the stack is 8 bytes off a multiple of 16 at the call \(RSP = (?P<rsp>{hex})\); "
             r"subtract 8 more before the call; called from {place}",
    "direction": r"TextCopy: the direction flag is set at the call; clear it with cld before the call; "
                 r"called from {place}",
    "null_text": rf"PutText: the text's address in {{first}} is 0; {TEXT}; called from {{place}}",
    "null_buffer": r"GetLine: the buffer's address in {second} is 0 with a capacity of 5 bytes in "
                   r"{first}; pass the address of a buffer of that many bytes, or a capacity of 0; "
                   r"called from {place}",
    "null_second": rf"TextCompare: the second text's address in {{second}} is 0; {TEXT}; "
                   rf"called from {{place}}",
    "null_result": r"GetSigned64: the result's address in RCX is 0; pass the address of 16 bytes "
                   r"for the value and the error flag; called from {place}",
    "value_text": rf'PutText: {{first}} holds 0000000074786574, the bytes "text\\x00\\x00\\x00\\x00", '
                  rf"which is no address of memory that can be read, where the text's address is "
                  rf"wanted: {LEA}; called from {{place}}",
    "small_value": rf"TextLength: {{first}} holds 000000000000002A \(\+42\), which is no address, where "
                   rf"the text's address is wanted: {LEA}; called from {{place}}",
    "short_buffer": r"GetLine: the buffer's address in {second}, {hex}, has (?P<room>\d+) bytes that "
                    r"can be written where the call writes up to 1073741824; pass the address of a "
                    r"buffer of that many bytes, or a capacity of 0; called from {place}",
    "other_registers": rf"PutText: the text's address in {{first}} is 0; {TEXT}; {{other}} holds one: "
                       rf"{{wrong}}\? There the first argument goes in {{first}}; called from {{place}}",
    "jump": r"PutText: reached without a call: the word at RSP, 0000000000000000, is no return "
            r"address \(RSP = {hex}\); did the code before it run on past its end\? End a program "
            r"with a call of ExitProcess",
    "exit_stack": r"ExitProcess: the stack is 8 bytes off a multiple of 16 at the call "
                  r"\(RSP = {hex}\); subtract 8 more before the call; called from {place}",
}
# A Windows program built with the console services (console::checked)
# whose standard output is a file: its first call that writes stops it.
NO_CONSOLE = (r"PutNewline: standard output is not a console but a file or a pipe, which the "
              r"console services cannot write; link the stream services' build "
              r"\(console_checked_streams, console::checked_streams\) to use files and pipes; "
              rf"called from {PLACE}")
PATTERN_HEX = f"{PATTERN:016X}".encode()
ALLOWED = {
    "capacity_zero": b"",
    # R8 holds the pattern after the call.
    "kept_by_luck": b"\r\n" + PATTERN_HEX + b"\r\n",
    # The four values the caller kept where the shadow space goes: filled.
    "shadow": (PATTERN_HEX + b"\r\n") * 4,
    "dump_registers": b"",
    "dump_memory": b"",
}
# What the dumps write to standard error, as regular expressions.
DUMPED = {
    "dump_registers": [
        rf"Registers at {PLACE}:",
        "  RAX 1111111111111111  RBX 2222222222222222  RCX 3333333333333333  RDX 4444444444444444",
        rf"  RSI 5555555555555555  RDI 6666666666666666  RBP 7777777777777777  RSP {HEX}",
        "  R8  8888888888888888  R9  9999999999999999  R10 AAAAAAAAAAAAAAAA  R11 BBBBBBBBBBBBBBBB",
        "  R12 CCCCCCCCCCCCCCCD  R13 DDDDDDDDDDDDDDDD  R14 EEEEEEEEEEEEEEEE  R15 0F0F0F0F0F0F0F0F",
        rf"  RIP {HEX}  flags [0-9A-F]{{8}} \(CF( [A-Z]{{2}})* DF( [A-Z]{{2}})*\)",
    ],
    "dump_memory": [
        rf"Memory at {HEX}, 5 bytes, from {PLACE}:",
        r"  \+0000  74 65 78 74 00 +text\.",
    ],
}


def setUpModule():
    # One Wine server for every program run under Wine: one started and
    # ended with each program races the next program's start.
    if WINDOWS:
        from wine import keep_wine_server
        keep_wine_server()


def registers(convention):
    if convention == "windows":
        return {"first": "RCX", "second": "RDX", "other": "RDI",
                "wrong": "System V registers in a program of the Windows convention"}
    return {"first": "RDI", "second": "RSI", "other": "RCX",
            "wrong": "the Windows registers in a System V program"}


def expected_line(case, convention):
    return BROKEN[case].format(hex=HEX, place=PLACE, **registers(convention))


def run_native(path, typed=b"", env=None):
    """(status, output, errors) of `path` run on pipes."""
    done = subprocess.run([path], input=typed, capture_output=True, timeout=60, env=env)
    return done.returncode, done.stdout, done.stderr


class CaseTableTest(unittest.TestCase):
    def test_every_case_of_the_program_is_in_the_table(self):
        with open(os.path.join(SOURCE_DIR, "tests", "checked", "broken_call.nasm")) as source:
            names = set(re.findall(r"^%(?:el)?ifidn BROKEN_CALL, (\w+)", source.read(), re.M))
        self.assertEqual(names, set(BROKEN) | set(ALLOWED))
        self.assertLessEqual(set(CASES["windows"]) | set(CASES["system_v"]), names)


class BrokenCallTest(unittest.TestCase):
    def check_errors(self, case, convention, err):
        """The one line of a broken case, or the dump's lines."""
        self.assertTrue(err.endswith(b"\r\n"), f"{case}: {err!r}")
        lines = err[:-2].decode().split("\r\n")
        if case in DUMPED:
            self.assertEqual(len(lines), len(DUMPED[case]), f"{case}: {lines}")
            for line, expected in zip(lines, DUMPED[case]):
                self.assertRegex(line, f"^{expected}$", case)
            return
        self.assertEqual(len(lines), 1, f"{case}: {lines}")
        match = re.fullmatch(expected_line(case, convention), lines[0])
        self.assertIsNotNone(match, f"{case}: {lines[0]!r}")
        if match.groupdict().get("rsp"):
            self.assertEqual(int(match.group("rsp"), 16) % 16, 8, case)
        if match.groupdict().get("room"):
            self.assertIn(int(match.group("room")), range(4096, 1 << 30), case)

    def check_runs(self, convention, run):
        """Each case of `convention` run by `run` (case -> status, output,
        errors), with its output and its errors apart."""
        for case in CASES[convention]:
            with self.subTest(case=case):
                status, out, err = run(case)
                if case in BROKEN:
                    self.assertEqual(status, STATUS, f"{case}: errors {err!r}")
                    self.assertEqual(out, b"")
                    self.check_errors(case, convention, err)
                else:
                    self.assertEqual((status, out), (0, ALLOWED[case]), f"{case}: {err!r}")
                    if case in DUMPED:
                        self.check_errors(case, convention, err)
                    else:
                        self.assertEqual(err, b"")

    @skips.applies(not WINDOWS, "a native program")
    def test_native_system_v(self):
        self.check_runs("system_v", lambda case: run_native(
            os.path.join(PROGRAMS, f"checked_sysv_{case}")))

    @skips.applies(MS_ABI and not WINDOWS, "a program written for Windows, run natively")
    def test_native_windows_convention(self):
        self.check_runs("windows", lambda case: run_native(
            os.path.join(PROGRAMS, f"checked_ms_{case}")))

    @skips.applies(WINDOWS, "a Windows program")
    def test_on_a_console_under_wine(self):
        from wine import Pane
        for case in CASES["windows"]:
            if case in DUMPED:
                continue
            with self.subTest(case=case), Pane(self.windows_program(case), []) as pane:
                rows, status = pane.wait_for_exit()
                # The rows of a long line, joined: a blank where a row
                # ends is not on the screen, so none is compared.
                shown = "".join(rows).replace(" ", "")
                if case in BROKEN:
                    self.assertEqual(status, STATUS, f"{case}: screen {rows}")
                    expected = expected_line(case, "windows").replace(" ", "")
                    self.assertRegex(shown, f"^{expected}$", case)
                else:
                    self.assertEqual((shown, status), (ALLOWED[case].decode().replace("\r\n", ""), 0))

    @skips.applies(WINDOWS, "a Windows program with the stream services")
    def test_on_files_under_wine(self):
        from wine import run_wine
        self.check_runs("windows", lambda case: run_wine([self.windows_program(case, True)]))

    @skips.applies(WINDOWS, "a Windows program with the console services")
    def test_console_services_on_a_file_under_wine(self):
        from wine import Pane, run_wine
        program = self.windows_program("kept_by_luck")
        # Standard error on the console: the line shows.
        with tempfile.TemporaryDirectory() as folder:
            written = os.path.join(folder, "out.txt")
            with Pane(program, [], output=written) as pane:
                rows, status = pane.wait_for_exit()
            self.assertEqual(status, NO_CONSOLE_STATUS, rows)
            self.assertRegex("".join(rows).replace(" ", ""), f"^{NO_CONSOLE.replace(' ', '')}$")
            with open(written, "rb") as output:
                self.assertEqual(output.read(), b"")
        # Standard error a file too: the status alone tells.
        self.assertEqual(run_wine([program]), (NO_CONSOLE_STATUS, b"", b""))

    @staticmethod
    def windows_program(case, streams=False):
        library = "checked_streams" if streams else "checked"
        return os.path.join(PROGRAMS, f"checked_{library}_{case}.exe")


# Lines typed into lucky: a name, then numbers, a bad line, an overflow,
# and 0 to end.
LUCKY_TYPED = b"Ada\n255\nabc\n-1\n99999999999999999999\n-9223372036854775808\n0\n"
# The trace's lines: each a procedure, its arguments and its result.
TRACED = re.compile(rb"trace: (%s|ExitProcess)\(.*\)( = .*)?" % "|".join(operations.NAMES).encode())


@skips.needs(LUCKY and LUCKY_CHECKED, "nasm", "lucky is not built")
class CorrectProgramTest(unittest.TestCase):
    def run_both(self, env=None):
        if WINDOWS:
            from wine import run_wine
            with tempfile.TemporaryFile() as typed:
                typed.write(LUCKY_TYPED)
                results = []
                for path in (LUCKY, LUCKY_CHECKED):
                    typed.seek(0)
                    results.append(run_wine([path], stdin=typed))
                return results
        return [run_native(path, LUCKY_TYPED, env) for path in (LUCKY, LUCKY_CHECKED)]

    def test_lucky_shows_the_same_bytes_with_both_libraries(self):
        plain, checked = self.run_both()
        self.assertEqual(checked, plain)
        self.assertEqual(plain[0], 0)
        self.assertIn(b"Bye, Ada.", plain[1])

    @skips.applies(not WINDOWS, "the environment of a native program")
    def test_traced_output_is_the_same_and_each_call_has_its_line(self):
        plain, checked = self.run_both(dict(os.environ, CONSOLE_TRACE="1"))
        self.assertEqual(checked[:2], plain[:2])
        self.assertEqual(plain[2], b"")
        lines = checked[2].split(b"\r\n")
        self.assertEqual(lines[-1], b"")
        for line in lines[:-1]:
            self.assertRegex(line, TRACED)
        self.assertIn(b'trace: GetLine(16, 0x', checked[2])
        self.assertIn(b'= 3 "Ada"', checked[2])
        self.assertIn(b"trace: GetSigned64() = -1, errorFlag 0", checked[2])
        self.assertTrue(lines[-2].startswith(b"trace: ExitProcess(0)"), lines[-2])


if __name__ == "__main__":
    unittest.main()
