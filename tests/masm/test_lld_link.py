"""Plain MASM programs linked by lld-link with the plain library, assembled
by each llvm-ml installed (of 15 and later every EXTERN of a file is in
its object, used or not): the include file declares nothing that only the
checked library defines, and a translated course file declares only what
it uses. The library stands here as an import library of its public
names and the kernel services, made by llvm-dlltool: a link that needs
any other name fails, as a program that calls DUMP_REGISTERS does."""
import glob
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import skips
from console_masm import READONLY_SINCE, llvm_ml_ranked, translate

SOURCE_DIR = os.environ.get("SOURCE_DIR", "")
HERE = os.path.dirname(os.path.abspath(__file__))
INCLUDE = os.path.join(SOURCE_DIR, "library", "include")
VERSIONS = [version for version in os.environ.get("MASM_VERSIONS", "").split(",") if version]
LLD_LINK = shutil.which("lld-link")
DLLTOOL = shutil.which("llvm-dlltool") or next(
    iter(sorted(glob.glob("/usr/lib/llvm-*/bin/llvm-dlltool"))), None)

# The plain programs: the MASM starter, and each course file translated.
PROGRAMS = [os.path.join(SOURCE_DIR, "templates", "masm", "hello.asm"),
            *sorted(glob.glob(os.path.join(HERE, "cases", "*.asm")))]
DUMPING = """include console_masm.inc
.code
Start PROC
        sub     rsp, 40
        DUMP_REGISTERS
        xor     ecx, ecx
        call    ExitProcess
Start ENDP
END
"""


def read(path):
    with open(path) as file:
        return file.read()


def public_names():
    """The plain library's public names and the kernel services."""
    operations = re.findall(r"^ +X\((\w+),",
                            read(os.path.join(SOURCE_DIR, "library", "checked", "operations.h")),
                            re.M)
    services = re.findall(r"^(?:CONSOLE_NORETURN )?CONSOLE_CALL \w+ (\w+)\(",
                          read(os.path.join(SOURCE_DIR, "platform", "include",
                                            "console_services.h")), re.M)
    assert len(operations) == 15 and len(services) == 7, (operations, services)
    return operations + services


@skips.needs(LLD_LINK, "lld-link", "no program is linked by lld-link")
@skips.needs(DLLTOOL, "llvm-dlltool", "no program is linked by lld-link")
@skips.needs(VERSIONS, "llvm-ml", "no program is linked by lld-link")
class LldLinkTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)
        definitions = os.path.join(self.folder, "console.def")
        with open(definitions, "w") as file:
            file.write("LIBRARY console.dll\nEXPORTS\n" + "\n".join(public_names()) + "\n")
        self.library = os.path.join(self.folder, "console.lib")
        subprocess.run([DLLTOOL, "-m", "i386:x86-64", "-d", definitions, "-l", self.library],
                       check=True)

    def link(self, version, program, source):
        """lld-link's result for `source` assembled by `program`."""
        text, entry = translate(read(source), source,
                                readonly_const=int(version) >= READONLY_SINCE)
        translated = os.path.join(self.folder, "program.asm")
        with open(translated, "w") as file:
            file.write(text)
        obj, exe = os.path.join(self.folder, "program.obj"), os.path.join(self.folder, "p.exe")
        subprocess.run([program, "-m64", "-I", INCLUDE, "-I", os.path.dirname(source), "/c",
                        "/Fo", obj, translated], check=True, capture_output=True, timeout=60)
        return subprocess.run([LLD_LINK, f"/entry:{entry or 'Start'}", "/subsystem:console",
                               "/nodefaultlib", f"/out:{exe}", obj, self.library],
                              capture_output=True, text=True, timeout=60)

    def assemblers(self):
        ranked = {str(version): program for version, program in reversed(llvm_ml_ranked())}
        return [(version, ranked[version]) for version in VERSIONS]

    def test_plain_programs_link(self):
        for version, program in self.assemblers():
            for source in PROGRAMS:
                with self.subTest(llvm_ml=version, program=os.path.basename(source)):
                    result = self.link(version, program, source)
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_program_that_dumps_needs_the_checked_library(self):
        source = os.path.join(self.folder, "dumping.asm")
        with open(source, "w") as file:
            file.write(DUMPING)
        for version, program in self.assemblers():
            with self.subTest(llvm_ml=version):
                result = self.link(version, program, source)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn("undefined symbol: console_checked_DumpRegisters",
                              result.stdout + result.stderr)
