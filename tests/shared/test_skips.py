"""The skip mechanism (skips.py): a check left out for want of a tool is
reported as skipped (SKIP_CODE), a test that does not apply is not
collected, and any other skip fails its run, on small modules made for the
purpose and on the assembly files' test with the assemblers hidden."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

import skips

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("SOURCE_DIR", os.path.dirname(os.path.dirname(HERE)))

PASSING = """
class Passing(unittest.TestCase):
    def test_passes(self):
        self.assertTrue(True)
"""

# (name, module body after the imports, exit status, what stderr says)
CASES = [
    ("all pass", PASSING, 0, None),
    ("a tool missing in a test", PASSING + """
    def test_needs_a_tool(self):
        self.skipTest(skips.missing("frobnicator", "nothing frobbed"))
""", skips.SKIP_CODE, "SKIPPED, not all checks ran: missing tool: frobnicator (nothing frobbed)"),
    ("a tool missing for a class", PASSING + """
@skips.needs(False, "frobnicator", "nothing frobbed")
class NeedsATool(unittest.TestCase):
    def test_would_fail(self):
        self.fail("ran without its tool")
""", skips.SKIP_CODE, "missing tool: frobnicator"),
    ("a stray skipTest", PASSING + """
    def test_skips_by_itself(self):
        self.skipTest("no frobnicator")
""", 1, "test_skips_by_itself: no frobnicator"),
    ("a stray skipTest in a sub-test", PASSING + """
    def test_skips_by_itself(self):
        for tool in ("a", "b"):
            with self.subTest(tool=tool):
                self.skipTest("no " + tool)
""", 1, "skipped other than through"),
    ("a plain skipIf", PASSING + """
    @unittest.skipIf(True, "not here")
    def test_skipped_plainly(self):
        pass
""", 1, "test_skipped_plainly"),
    ("a plain skip of a class", PASSING + """
@unittest.skip("not here")
class Skipped(unittest.TestCase):
    def test_skipped_plainly(self):
        pass
""", 1, "test_skipped_plainly"),
    ("a failure beside a missing tool", PASSING + """
    def test_needs_a_tool(self):
        self.skipTest(skips.missing("frobnicator", "nothing frobbed"))

    def test_fails(self):
        self.fail("wrong")
""", 1, None),
    ("a test that does not apply", PASSING + """
    @skips.applies(False, "a frobnicating build")
    def test_would_fail(self):
        self.fail("collected where it does not apply")
""", 0, "not collected: Passing.test_would_fail (does not apply here: a frobnicating build)"),
    ("a class that does not apply", PASSING + """
@skips.applies(False, "a frobnicating build")
class NotHere(unittest.TestCase):
    def test_would_fail(self):
        self.fail("collected where it does not apply")
""", 0, "not collected: NotHere (does not apply here: a frobnicating build)"),
    ("a test that applies", PASSING + """
    @skips.applies(True, "a frobnicating build")
    def test_fails(self):
        self.fail("ran, as it should")
""", 1, "ran, as it should"),
    ("nothing collected", """
@skips.applies(False, "a frobnicating build")
class NotHere(unittest.TestCase):
    def test_would_pass(self):
        pass
""", 1, "no test ran"),
]


def run_skips(arguments, cwd, env=None):
    return subprocess.run([sys.executable, "-m", "skips", *arguments], cwd=cwd,
                          env=dict(env or os.environ, PYTHONPATH=HERE, PYTHONDONTWRITEBYTECODE="1"),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)


class SkipsTest(unittest.TestCase):
    def test_exit_status_and_report(self):
        with tempfile.TemporaryDirectory() as folder:
            for number, (name, body, status, said) in enumerate(CASES):
                with self.subTest(case=name):
                    module = f"case_{number}"
                    with open(os.path.join(folder, module + ".py"), "w") as file:
                        file.write("import unittest\n\nimport skips\n" + textwrap.dedent(body))
                    result = run_skips([module], folder)
                    self.assertEqual(result.returncode, status, result.stderr)
                    if said:
                        self.assertIn(said, result.stderr)

    def test_the_assembly_files_with_no_assembler_on_the_path(self):
        with tempfile.TemporaryDirectory() as empty:
            env = {name: value for name, value in os.environ.items()
                   if name not in ("NASM", "LLVM_ML")}
            env.update(PATH=empty, SOURCE_DIR=SOURCE_DIR)
            result = run_skips(["test_assembly_files"],
                               os.path.join(SOURCE_DIR, "tests", "assembly"), env)
        self.assertEqual(result.returncode, skips.SKIP_CODE, result.stderr)
        for tool in ("nasm", "llvm-ml"):
            self.assertIn(f"missing tool: {tool} (", result.stderr)


if __name__ == "__main__":
    unittest.main()
