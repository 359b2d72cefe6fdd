"""Windows programs linked with the stream services (console::streams)
under Wine, on pipes and files: the shared table of console cases gives
the same bytes as on POSIX pipes, end of input included; a reader that
goes away ends the program; an example runs from a scripted input file;
and such a program imports no more than it needs."""
import os
import subprocess
import tempfile
import unittest

from cases import CASES, FORMAT, STREAM_LINES, lines_shown
from expected import BYE, CONVERT_INTRO, CONVERT_PROMPT, conversion, greeting
from wine import SERVICES, imports, keep_wine_server, run_on_pipes, wine_env

DRIVER = os.environ.get("STREAMS_DRIVER_EXE", "")
CONVERT = os.environ.get("CONVERT_STREAMS_EXE", "")
GREET = os.environ.get("GREET_STREAMS_EXE", "")

# What a program with the stream services imports beyond the console
# services: the file services for pipes and files.
FILE_SERVICES = {"ReadFile", "WriteFile", "GetLastError"}


def setUpModule():
    keep_wine_server()


def typed_input(lines, ending=b"\n"):
    return b"".join(line.encode("latin-1") + ending for line in lines)


class TableOnPipes(unittest.TestCase):
    def test_every_case(self):
        for case in CASES:
            with self.subTest(case.name):
                status, out = run_on_pipes([DRIVER, *case.args], typed_input(case.typed()))
                self.assertEqual(out, case.output())
                self.assertEqual(status, 0)

    def test_line_endings_and_last_lines(self):
        for data, capacity, kept in STREAM_LINES:
            with self.subTest(input=data, capacity=capacity):
                status, out = run_on_pipes([DRIVER] + [f"line:{capacity}"] * 2, data)
                self.assertEqual(out, lines_shown(kept))
                self.assertEqual(status, 0)

    def test_a_file_for_input_and_output(self):
        with tempfile.TemporaryFile() as source, tempfile.TemporaryFile() as target:
            source.write(b"12\r\n-x\nlast")
            source.seek(0)
            status = subprocess.run(["wine", DRIVER, "int", "int", "line:10", "line:10"],
                                    env=wine_env(), stdin=source, stdout=target,
                                    stderr=subprocess.DEVNULL, timeout=120).returncode
            target.seek(0)
            self.assertEqual(target.read(), b"int +12 ok\r\n" + FORMAT + b"int +0 error\r\n"
                             b"line +4 [last]\r\nline +0 []\r\n")
        self.assertEqual(status, 0)

    def test_a_line_larger_than_a_pipe_goes_through_whole(self):
        line = bytes(ord("a") + i % 26 for i in range(100000))
        status, out = run_on_pipes([DRIVER, "line:100001"], line + b"\n")
        self.assertEqual(out, b"line +100000 [" + line + b"]\r\n")
        self.assertEqual(status, 0)


class ReaderGoneAway(unittest.TestCase):
    def test_a_pipeline_ends_when_its_reader_does(self):
        # yes 5 | prog.exe | head -c 40: the program ends, with the status a
        # POSIX shell shows for a program ended by SIGPIPE. 7000 answers
        # are more than the pipe holds, and their command line is within
        # the 32767 characters that Windows allows.
        yes = subprocess.Popen(["yes", "5"], stdout=subprocess.PIPE)
        try:
            with tempfile.TemporaryFile() as head_out:
                head = subprocess.Popen(["head", "-c", "40"], stdin=subprocess.PIPE,
                                        stdout=head_out)
                proc = subprocess.Popen(["wine", DRIVER] + ["int"] * 7000, env=wine_env(),
                                        stdin=yes.stdout, stdout=head.stdin,
                                        stderr=subprocess.DEVNULL)
                head.stdin.close()
                status = proc.wait(timeout=120)
                head.wait(timeout=30)
                head_out.seek(0)
                self.assertEqual(head_out.read(), (b"int +5 ok\r\n" * 4)[:40])
        finally:
            yes.kill()
            yes.wait()
            yes.stdout.close()
        self.assertEqual(status, 141)


class ExamplesFromAFile(unittest.TestCase):
    def test_convert_from_a_scripted_input(self):
        with tempfile.TemporaryFile() as script:
            script.write(b"300\n-1\nabc\n\n")
            script.seek(0)
            proc = subprocess.run(["wine", CONVERT], env=wine_env(), stdin=script,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                  timeout=120)
        self.assertEqual(proc.stdout, CONVERT_INTRO + CONVERT_PROMPT + conversion(300) +
                         CONVERT_PROMPT + conversion(-1) + CONVERT_PROMPT + FORMAT +
                         CONVERT_PROMPT + BYE)
        self.assertEqual(proc.returncode, 0)


class GreetOnPipes(unittest.TestCase):
    """greet has no C runtime: a build with none to link runs these alone."""

    def test_greet_on_pipes(self):
        status, out = run_on_pipes([GREET], b"Bartholomew\r\nRome\r\n")
        self.assertEqual(out, greeting(b"Bartholomew", b"Rome"))
        self.assertEqual(status, 0)

    def test_greet_imports_the_console_and_file_services_only(self):
        table = imports(GREET)
        self.assertEqual(set(table), {"KERNEL32.dll"}, "no C runtime, no other DLL")
        self.assertLessEqual(table["KERNEL32.dll"], SERVICES | FILE_SERVICES)
        self.assertLessEqual({"ReadFile", "WriteFile", "ReadConsoleA", "WriteConsoleA"},
                             table["KERNEL32.dll"])


if __name__ == "__main__":
    unittest.main()
