"""The files for programs in assembly: the include files for MASM and NASM
(library/include/console_*.inc) declare exactly the procedures that
console.h declares and the kernel services that the POSIX stand-in's
header declares, each once, so that neither can drift from the C headers;
and the programs and CMake projects shown in docs/assembly.md are the
consumer projects that the package tests build (tests/consumer/nasm,
masm), so that what the guide shows is what is built and run; and the
guide's lines for each procedure call it and assemble with the include
files."""
import collections
import glob
import os
import re
import shutil
import subprocess
import tempfile
import unittest

SOURCE_DIR = os.environ.get("SOURCE_DIR", "")
INCLUDE = os.path.join(SOURCE_DIR, "library", "include")
SERVICES_HEADER = os.path.join(SOURCE_DIR, "platform", "include", "console_services.h")
GUIDE = os.path.join(SOURCE_DIR, "docs", "assembly.md")
NASM = os.environ.get("NASM") or shutil.which("nasm")
# Debian names LLVM's MASM assembler with its version (llvm-ml-14).
LLVM_ML = os.environ.get("LLVM_ML") or next(
    (found for found in [shutil.which("llvm-ml"), *sorted(glob.glob("/usr/bin/llvm-ml-*"))]
     if found), None)

# The frame and data that the guide's lines for each procedure assume: RSP
# a multiple of 16 with the shadow space and 16 bytes above it, the texts
# "Hello" and "Help", two buffers of 80 bytes, and a label bad_line.
NASM_FRAME = """%include "console_nasm.inc"
default rel
section .data
message db "Hello", 0
other db "Help", 0
section .bss
buffer resb 80
target resb 80
section .text
global Example
Example:
        sub     rsp, 56
{lines}
bad_line:
        xor     ecx, ecx
        call    ExitProcess
"""
MASM_FRAME = """include console_masm.inc
.data
message db "Hello", 0
other db "Help", 0
buffer db 80 dup (0)
target db 80 dup (0)
.code
Example proc
        sub     rsp, 56
{lines}
bad_line:
        xor     ecx, ecx
        call    ExitProcess
Example endp
end
"""

# A function declaration of a C header: a line that starts with its type
# and ends with the closing parenthesis of its parameters and a semicolon.
C_FUNCTION = re.compile(r"^(?!typedef\b)[A-Za-z_][\w \t*]*?\b(\w+)\([^;{}]*\);", re.M)
# The external names of each include file, one declaration a line.
EXTERNS = {
    "console_masm.inc": re.compile(r"^extern\s+(\w+):proc\b", re.M | re.I),
    "console_nasm.inc": re.compile(r"^extern\s+(\w+)", re.M),
}


def read(path):
    with open(path) as file:
        return file.read()


def c_functions(path):
    text = re.sub(r"/\*.*?\*/", "", read(path), flags=re.S)
    return C_FUNCTION.findall(text)


class IncludeFilesTest(unittest.TestCase):
    def test_each_declares_the_procedures_and_the_services_once(self):
        procedures = c_functions(os.path.join(INCLUDE, "console.h"))
        services = c_functions(SERVICES_HEADER)
        self.assertEqual(len(procedures), 15, procedures)
        self.assertEqual(len(services), 7, services)
        for name, pattern in EXTERNS.items():
            with self.subTest(file=name):
                declared = pattern.findall(read(os.path.join(INCLUDE, name)))
                twice = [n for n, count in collections.Counter(declared).items() if count > 1]
                self.assertEqual(twice, [])
                self.assertEqual(set(declared), set(procedures) | set(services))


class GuideTest(unittest.TestCase):
    def test_files_shown_in_the_guide_are_the_consumer_projects(self):
        # Each block marked "<!-- file: PATH -->" holds the file PATH.
        shown = re.findall(r"<!-- file: (\S+) -->\n```\w*\n(.*?)```", read(GUIDE), re.S)
        self.assertEqual(sorted(path for path, _ in shown),
                         ["tests/consumer/masm/CMakeLists.txt", "tests/consumer/masm/consumer.asm",
                          "tests/consumer/nasm/CMakeLists.txt",
                          "tests/consumer/nasm/consumer.nasm"])
        for path, text in shown:
            with self.subTest(file=path):
                self.assertEqual(text, read(os.path.join(SOURCE_DIR, path)))


class ProcedureEntriesTest(unittest.TestCase):
    """Each entry of the guide's "The procedures" (the fifteen and
    ExitProcess) has lines for NASM and for MASM that call it and that
    assemble, in the frame they assume, with the include files."""

    def entries(self):
        text = read(GUIDE)
        section = re.search(r"^## The procedures\n(.*?)^## ", text, re.S | re.M).group(1)
        return re.findall(r"^### (\w+)\n(.*?)(?=^### |\Z)", section, re.S | re.M)

    def assemble(self, command, source, suffix):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "example" + suffix)
            with open(path, "w") as file:
                file.write(source)
            result = subprocess.run(command(path, os.path.join(folder, "example.obj")),
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            self.assertEqual(result.returncode, 0, result.stdout.decode(errors="replace") + source)

    def test_an_entry_for_each_procedure_and_exit_process(self):
        procedures = c_functions(os.path.join(INCLUDE, "console.h"))
        self.assertEqual(sorted(name for name, _ in self.entries()),
                         sorted(procedures + ["ExitProcess"]))

    def test_each_entry_s_lines_call_it_and_assemble(self):
        include = os.path.join(INCLUDE, "")
        assemblers = {
            "nasm": (NASM, NASM_FRAME, ".nasm",
                     lambda src, obj: [NASM, "-f", "win64", f"-I{include}", src, "-o", obj]),
            "asm": (LLVM_ML, MASM_FRAME, ".asm",
                    lambda src, obj: [LLVM_ML, "-m64", "-I", include, "/c", "/Fo", obj, src]),
        }
        for name, body in self.entries():
            blocks = re.findall(r"^```(\w+)\n(.*?)^```", body, re.S | re.M)
            for language, (tool, frame, suffix, command) in assemblers.items():
                with self.subTest(procedure=name, language=language):
                    lines = [text for kind, text in blocks if kind == language]
                    self.assertEqual(len(lines), 1, body)
                    self.assertRegex(lines[0], rf"\bcall\s+{name}\b")
                    if not tool:
                        self.skipTest(f"no assembler for {language}")
                    self.assemble(command, frame.format(lines=lines[0].rstrip()), suffix)


if __name__ == "__main__":
    unittest.main()
