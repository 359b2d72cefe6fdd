"""console-run as installed (`cmake --install` of this build into a
temporary prefix): the examples built and run through it in both
conventions, on pipes and on a terminal, byte for byte as the builds of
the documented lines show them; what a run does with a build error, a
missing tool, --plain, --trace, -o and --gdb; and the grading mode on a
table of programs, one of each kind of result, with its report, its exit
status and its JUnit file."""
import os
import re
import shutil
import subprocess
import tempfile
import termios
import unittest
import xml.etree.ElementTree as ElementTree

import skips
from support import Terminal, run_piped

BUILD_DIR = os.environ.get("BUILD_DIR", "")
CMAKE = os.environ.get("CMAKE", "cmake")
# The examples as the build makes them by the documented lines: lucky for
# System V, and the Windows program by nasm -f win64 and by llvm-ml.
LUCKY = os.environ.get("LUCKY_EXE", "")
LUCKY_WIN64 = os.environ.get("LUCKY_WIN64_EXE", "")
LUCKY_MASM = os.environ.get("LUCKY_MASM_EXE", "")
EXAMPLES = os.path.join(os.environ.get("SOURCE_DIR", ""), "examples")

import console_masm  # noqa: E402 (tools/, through PYTHONPATH)
from console_grade import first_difference  # noqa: E402

NASM = shutil.which("nasm")
LLVM_ML = console_masm.find_llvm_ml()
# Course MASM files, each with the output (.out) it gives for its input (.in).
MASM_CASES = os.path.join(os.environ.get("SOURCE_DIR", ""), "tests", "masm", "cases")
needs_nasm = skips.needs(NASM, "nasm", "the NASM programs are not built")

# The examples through console-run and by the documented lines: (the
# source, console-run's options, the program built by the build, the tool
# that assembles it).
LUCKY_ROUTES = [
    ("lucky.nasm", [], LUCKY, NASM, "nasm"),
    ("lucky.nasm", ["--windows"], LUCKY_WIN64, NASM, "nasm"),
    ("lucky_masm.asm", [], LUCKY_MASM, LLVM_ML, "llvm-ml"),
]
LUCKY_TYPED = b"Ada\n255\nabc\n-1\n\n"


def setUpModule():
    global ROOT, RUN
    ROOT = tempfile.mkdtemp(prefix="console-run-test-")
    subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", os.path.join(ROOT, "prefix")],
                   check=True, stdout=subprocess.DEVNULL)
    RUN = os.path.join(ROOT, "prefix", "bin", "console-run")


def tearDownModule():
    shutil.rmtree(ROOT, ignore_errors=True)


class Workspace(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(dir=ROOT)

    def write(self, name, text):
        path = os.path.join(self.work, name)
        with open(path, "w") as file:
            file.write(text)
        return path

    def console_run(self, *args, typed=b"", env=None):
        return subprocess.run([RUN, *args], input=typed, capture_output=True, cwd=self.work,
                              env=env, timeout=120)


class ExamplesTest(Workspace):
    def routes(self):
        for source, options, built, assembler, tool in LUCKY_ROUTES:
            # The build looks for the assemblers itself, and may have found
            # none where console-run finds one.
            if not (assembler and built):
                self.skipTest(skips.missing(tool, f"{source} {options} is not run"))
            yield [*options, "--entry", "LuckyEntry", os.path.join(EXAMPLES, source)], built

    def test_on_pipes_as_the_documented_builds(self):
        for args, built in self.routes():
            with self.subTest(args=[*args[:-1], os.path.basename(args[-1])]):
                expected = run_piped([built], LUCKY_TYPED)
                got = self.console_run(*args, typed=LUCKY_TYPED)
                self.assertEqual(got.stdout, expected.stdout)
                self.assertEqual(got.stderr, b"")
                self.assertEqual(got.returncode, expected.returncode)

    def test_on_a_terminal_as_the_documented_builds(self):
        def session(command):
            term = Terminal(command, cwd=self.work)
            self.addCleanup(term.kill)
            for line, prompts in ((b"Ada", 1), (b"255", 2), (b"", 3)):
                # Typed once the line editor waits for it, as a person
                # types after the prompt (keys typed ahead are the
                # terminal tests' own).
                term.wait_until(lambda s: s.count(b"? ") >= prompts, f"prompt {prompts}", 60)
                term.wait_for_flag(termios.ICANON, False, 60)
                term.type(line + b"\r")
            return term.finish(60), term.screen()

        for args, built in self.routes():
            with self.subTest(args=[*args[:-1], os.path.basename(args[-1])]):
                self.assertEqual(session([RUN, *args]), session([built]))


def program(body, data=""):
    """A System V program whose entry main, entered as a called procedure
    is, keeps RSP a multiple of 16 at its calls by one push."""
    return ("%include \"console_nasm.inc\"\ndefault rel\nsection .data\n" + data +
            "\nsection .text\nglobal main\nmain:\n        push    rbx\n" + body)


# Reads an integer and writes twice it; returns the status 0.
TWICE = """        call    GetSigned64
        lea     rdi, [rax + rax + {add}]
        call    PutSigned64
        call    PutNewline
        mov     eax, {status}
        pop     rbx
        ret
"""
FLOOD = """.again: lea     rdi, [text]
        call    PutText
        jmp     .again
"""

# The grading table: a program of each kind, and what the report says of
# each of the cases below.
GRADED = [
    # name, source, verdict, detail (a regular expression)
    ("passes", program(TWICE.format(add=0, status=0)), "passed", ""),
    ("wrong_output", program(TWICE.format(add=1, status=0)), "wrong output",
     r'line 1, byte 3: expected "\+42\\r\\n", got "\+43\\r\\n"'),
    ("wrong_status", program(TWICE.format(add=0, status=3)), "wrong status",
     "expected status 0, got 3"),
    ("hangs", program(".stay:  jmp     .stay\n"), "time limit", r"still running after 1 s"),
    ("floods", program(FLOOD, 'text db "flood", 0'), "output limit",
     r"wrote more than 100000 bytes"),
    ("crashes", program("        xor     eax, eax\n        mov     [rax], eax\n"), "crash",
     r"ended by SIGSEGV"),
    # 1 GiB of data, over the memory limit: it cannot even start.
    ("too_big", program("        xor     eax, eax\n        pop     rbx\n        ret\n",
                        "section .bss\nbig resb 1 << 30"), "crash", r"ended by SIGSEGV"),
    ("is_stopped", program("        push    rbx\n        call    PutNewline\n"), "checked stop",
     r"^PutNewline: the stack is 8 bytes off a multiple of 16 at the call"),
]
CASES = {"twice": (b"21\n", b"+42\r\n", b"0\n")}
LIMITS = ["--timeout", "1", "--output-limit", "100000", "--memory-limit", "256"]


@needs_nasm
class GradingTest(Workspace):
    def cases(self, cases=CASES):
        folder = os.path.join(self.work, "cases")
        os.mkdir(folder)
        for name, (given, output, status) in cases.items():
            for extension, data in ((".in", given), (".out", output), (".status", status)):
                if data is not None:
                    with open(os.path.join(folder, name + extension), "wb") as file:
                        file.write(data)
        return folder

    def test_each_kind_of_result_is_reported_as_itself(self):
        folder = self.cases()
        sources = [self.write(f"{name}.nasm", text) for name, text, _, _ in GRADED]
        sources.append(self.write("does_not_build.nasm", "main:\n        mov     rax, [\n"))
        junit = os.path.join(self.work, "results.xml")
        done = self.console_run("--test", folder, *LIMITS, "--junit", junit, *sources)
        self.assertEqual(done.returncode, 1, done.stderr)
        report = done.stdout.decode()
        suites = {suite.get("name"): suite for suite in ElementTree.parse(junit).getroot()}
        for (name, _, verdict, detail), source in zip(GRADED, sources):
            with self.subTest(program=name):
                passed = verdict == "passed"
                self.assertIn(f"{source}: {int(passed)} of 1 cases passed\n", report)
                line = re.search(rf"^  {verdict} +twice(: (.*))?$", report[report.index(source):],
                                 re.M)
                self.assertIsNotNone(line, report)
                if passed:
                    self.assertIsNone(line.group(2))
                else:
                    self.assertRegex(line.group(2), detail)
                case = suites[source].find("testcase")
                self.assertEqual(case.get("name"), "twice")
                failure = case.find("failure")
                self.assertEqual(suites[source].get("failures"), str(int(not passed)))
                if passed:
                    self.assertIsNone(failure)
                else:
                    self.assertEqual(failure.get("type"), verdict)
                    self.assertRegex(failure.text, detail)
        # The build error, as the assembler printed it, with its line.
        self.assertRegex(report, rf"{re.escape(sources[-1])}: the build failed.*\n"
                                 rf"  {re.escape(sources[-1])}:2: error: ")
        build = suites[sources[-1]].find("testcase")
        self.assertEqual(build.get("name"), "build")
        self.assertRegex(build.find("error").text, r"does_not_build.nasm:2: error: ")

    def test_only_a_run_where_every_case_passes_ends_with_0(self):
        cases = dict(CASES, negative=(b"-5\n", b"-10\r\n", None), by_status=(b"0\n", None, b"0"))
        folder = self.cases(cases)
        passes = self.write("passes.nasm", GRADED[0][1])
        done = self.console_run("--test", folder, passes, passes)
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertEqual(done.stdout.decode().count(f"{passes}: 3 of 3 cases passed\n"), 2)

    def test_lines_take_lf_for_cr_lf_and_leave_out_trailing_blanks(self):
        folder = self.cases({"twice": (b"21\n", b"+42  \n\n", None)})
        passes = self.write("passes.nasm", GRADED[0][1])
        by_bytes = self.console_run("--test", folder, passes)
        self.assertEqual(by_bytes.returncode, 1)
        self.assertIn(b'wrong output  twice: line 1, byte 4: expected "+42  \\n", '
                      b'got "+42\\r\\n"', by_bytes.stdout)
        self.assertEqual(self.console_run("--test", folder, "--lines", passes).returncode, 0)


@needs_nasm
class RunTest(Workspace):
    def test_what_a_run_shows_and_ends_with(self):
        misaligned = program("        push    rbx\n        call    PutNewline\n"
                             "        pop     rbx\n        pop     rbx\n        mov     eax, 5\n"
                             "        ret\n")
        # A PATH with Python and nothing else.
        bare = os.path.join(self.work, "bare")
        os.mkdir(bare)
        os.symlink(shutil.which("python3"), os.path.join(bare, "python3"))
        no_nasm = dict(os.environ, PATH=bare)
        rows = [
            # what, source, options, environment, status, output, error (a regular expression)
            ("the program's status", program(TWICE.format(add=0, status=9)), [], None, 9,
             b"+42\r\n", r"^$"),
            ("a build error", "main:\n  mov rax, [\n", [], None, 2, b"",
             r"^prog.nasm:2: error: .*\nconsole-run: "),
            ("no entry", "global start\nstart: ret\n", [], None, 2, b"",
             r"undefined symbol `main'.*\n(.*\n)*console-run: the entry is main"),
            ("a checked stop", misaligned, [], None, 64, b"",
             r"^PutNewline: the stack is 8 bytes off .*called from main\+0x"),
            ("the plain library", misaligned, ["--plain"], None, 5, b"\r\n", r"^$"),
            ("the trace", program(TWICE.format(add=0, status=0)), ["--trace"], None, 0,
             b"+42\r\n", r"trace: GetSigned64\(\) = \+21, errorFlag 0\r?\n"),
            ("no nasm", "", [], no_nasm, 2, b"",
             r"^console-run: nasm was not found on the PATH; it comes with the package nasm"),
        ]
        for what, text, options, env, status, output, error in rows:
            with self.subTest(what):
                self.write("prog.nasm", text)
                done = self.console_run(*options, "prog.nasm", typed=b"21\n", env=env)
                self.assertEqual((done.returncode, done.stdout), (status, output), done.stderr)
                self.assertRegex(done.stderr.decode(), error)

    def test_o_keeps_the_program(self):
        self.write("prog.nasm", program(TWICE.format(add=0, status=0)))
        self.assertEqual(self.console_run("-o", "kept", "prog.nasm", typed=b"1\n").returncode, 0)
        self.assertEqual(run_piped([os.path.join(self.work, "kept")], b"4\n").stdout, b"+8\r\n")

    @skips.needs(shutil.which("gdb"), "gdb", "--gdb is not tried")
    def test_gdb_stops_at_the_entry(self):
        self.write("prog.nasm", program(TWICE.format(add=0, status=0)))
        done = self.console_run("--gdb", "prog.nasm", typed=b"info line *$pc\nkill\nquit\n")
        # Stopped at main's first instruction, line 8 of the source.
        self.assertRegex(done.stdout.decode(), r"Breakpoint 1, main \(\) at prog.nasm:8\n"
                                               r"(.*\n)*.*Line 8 of \"prog.nasm\" starts at "
                                               r"address 0x[0-9a-f]+ <main>\n")


def case_file(path):
    if not os.path.exists(path):
        return b""
    with open(path, "rb") as file:
        return file.read()


@skips.needs(LLVM_ML, "llvm-ml", "the course MASM files are not run")
class CourseMasmTest(Workspace):
    def test_course_files_give_their_output(self):
        for name in sorted(name for name in os.listdir(MASM_CASES) if name.endswith(".asm")):
            with self.subTest(name):
                base = os.path.join(MASM_CASES, name[:-len(".asm")])
                done = self.console_run(base + ".asm", typed=case_file(base + ".in"))
                self.assertEqual((done.returncode, done.stdout), (0, case_file(base + ".out")),
                                 done.stderr)

    def test_the_entry_end_names_and_a_construct_64_bit_masm_lacks(self):
        body = ("include console_masm.inc\n.code\nStart PROC\n        sub rsp, 40\n"
                "{line}\n        call PutNewline\n        add rsp, 40\n        mov eax, 3\n"
                "        ret\nStart ENDP\nEND Start\n")
        for what, line, status, error in [
                ("entered at the name END gives", "        nop", 3, r"^$"),
                (".IF refused on its line", "        .IF rax == 0", 2,
                 r"^prog\.asm\(5\): error: \.IF"),
        ]:
            with self.subTest(what):
                self.write("prog.asm", body.format(line=line))
                done = self.console_run("prog.asm")
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertRegex(done.stderr.decode(), error)


class FirstDifferenceTest(unittest.TestCase):
    def test_where_the_output_first_differs(self):
        cases = [
            # expected, got, by lines, what the report says (None: they match)
            (b"a\r\nb\r\n", b"a\r\nb\r\n", False, None),
            (b"a\r\nbc\r\n", b"a\r\nbd\r\n", False,
             r'line 2, byte 2: expected "bc\r\n", got "bd\r\n"'),
            (b"a\r\nb\r\n", b"a\r\n", False,
             r'line 2, byte 1: expected "b\r\n", got the end of the output'),
            (b"a\n", b"a\n\x01x", False,
             r'line 2, byte 1: expected the end of the output, got "\x01x"'),
            (b"a\n", b"a\r\n", False, r'line 1, byte 2: expected "a\n", got "a\r\n"'),
            (b"a  \nb\n\n", b"a\r\nb", True, None),
            (b"a\nb c\n", b"a\r\nb  d\r\n", True, 'line 2, byte 3: expected "b c", got "b  d"'),
            (b"a\n", b"", True, 'line 1, byte 1: expected "a", got the end of the output'),
        ]
        for expected, got, by_lines, difference in cases:
            with self.subTest(expected=expected, got=got, by_lines=by_lines):
                self.assertEqual(first_difference(expected, got, by_lines), difference)


if __name__ == "__main__":
    unittest.main()
