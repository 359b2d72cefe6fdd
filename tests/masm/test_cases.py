"""Course MASM files (cases/*.asm), translated by tools/console_masm.py and
assembled by each llvm-ml installed (MASM_VERSIONS, built under
MASM_BUILT/llvm-ml-<version>/), run as programs written for Windows with
console::ms_abi: each gives its .out for its .in, and ends with status 0.
The equivalents written by hand (by_hand/) are the same machine code as
the translation, section for section, and give the same output."""
import glob
import os
import re
import subprocess
import unittest

import skips
from console_masm import READONLY_SINCE, llvm_ml_version

HERE = os.path.dirname(os.path.abspath(__file__))
BUILT = os.environ.get("MASM_BUILT", "")
VERSIONS = [version for version in os.environ.get("MASM_VERSIONS", "").split(",") if version]
BEST = os.environ.get("LLVM_ML", "")
CASES = sorted(os.path.splitext(os.path.basename(path))[0]
               for path in glob.glob(os.path.join(HERE, "cases", "*.asm")))
BY_HAND = sorted(os.path.splitext(os.path.basename(path))[0]
                 for path in glob.glob(os.path.join(HERE, "by_hand", "*.asm")))


def case_file(case, suffix):
    path = os.path.join(HERE, "cases", case + suffix)
    if not os.path.exists(path):
        return b""
    with open(path, "rb") as file:
        return file.read()


def run_case(program, case):
    return subprocess.run([program], input=case_file(case, ".in"), capture_output=True,
                          timeout=30)


def sections(obj):
    """Each section of a COFF object: its name and flags, and its bytes."""
    headers = subprocess.run(["objdump", "-h", obj], capture_output=True, text=True,
                             check=True).stdout.splitlines()
    names = [line.split()[1] for line in headers if re.match(r"\s+\d+ ", line)]
    flags = [line.strip() for line in headers if re.match(r"\s+[A-Z]+,", line)]
    assert names and len(names) == len(flags), headers
    contents = {}
    for name in names:
        out = obj + "." + name.strip(".") + ".bin"
        subprocess.run(["objcopy", "-O", "binary", "--only-section=" + name, obj, out],
                       check=True)
        with open(out, "rb") as file:
            contents[name] = file.read()
    return list(zip(names, flags)), contents


@skips.needs(VERSIONS, "llvm-ml", "no course MASM file is assembled")
class CasesTest(unittest.TestCase):
    def test_each_case_with_each_llvm_ml(self):
        self.assertTrue(CASES)
        for version in VERSIONS:
            for case in CASES:
                with self.subTest(llvm_ml=version, case=case):
                    result = run_case(os.path.join(BUILT, f"llvm-ml-{version}", case), case)
                    self.assertEqual(result.stdout, case_file(case, ".out"), result.stderr)
                    self.assertEqual(result.returncode, 0)

    @skips.needs(os.environ.get("MASM_BY_HAND") == "1", f"llvm-ml {READONLY_SINCE} or later",
                 "the equivalents written by hand are not assembled")
    def test_the_equivalents_written_by_hand(self):
        translated = os.path.join(BUILT, f"llvm-ml-{llvm_ml_version(BEST) or 0}")
        self.assertTrue(BY_HAND)
        for case in BY_HAND:
            with self.subTest(case=case):
                by_hand = os.path.join(BUILT, "by_hand")
                self.assertEqual(sections(os.path.join(by_hand, case + ".obj")),
                                 sections(os.path.join(translated, "objects", case + ".obj")))
                result = run_case(os.path.join(by_hand, case), case)
                self.assertEqual(result.stdout, case_file(case, ".out"), result.stderr)
