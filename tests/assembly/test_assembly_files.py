"""The files for programs in assembly: the include files for MASM and NASM
(library/include/console_*.inc) declare exactly the procedures that
console.h declares and the kernel services that the POSIX stand-in's
header declares, each once, and restate its constants and the layout of
Signed64Result as console.h gives them, so that neither can drift from the
C headers; every number that the docs, the examples and the include files
quote for one of those constants is console.h's; the programs and CMake
projects shown in docs/assembly.md are the consumer projects that the
package tests build (tests/consumer/nasm, masm), so that what the guide
shows is what is built and run; and the guide's lines for each procedure,
in NASM for both conventions and in MASM, call it with their convention's
registers and assemble with the include files."""
import collections
import ctypes
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import operations
import skips

SOURCE_DIR = os.environ.get("SOURCE_DIR", "")
INCLUDE = os.path.join(SOURCE_DIR, "library", "include")
SERVICES_HEADER = os.path.join(SOURCE_DIR, "platform", "include", "console_services.h")
GUIDE = os.path.join(SOURCE_DIR, "docs", "assembly.md")
NASM = os.environ.get("NASM") or shutil.which("nasm")
# LLVM's MASM assembler, the best by the build's order (tools/console_masm.py),
# looked for on the PATH only, so that a PATH without it leaves it out.
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools"))
from console_masm import find_llvm_ml  # noqa: E402  (found through SOURCE_DIR)

LLVM_ML = os.environ.get("LLVM_ML") or find_llvm_ml(llvm_root="")

# The frame and data that the guide's lines for each procedure assume: RSP
# a multiple of 16 (in the Microsoft x64 convention with the shadow space
# and 16 bytes above it), the texts "Hello" and "Help", two buffers of 80
# bytes, and a label bad_line.
NASM_FRAME = """%include "console_nasm.inc"
default rel
{note}
section .data
message db "Hello", 0
other db "Help", 0
section .bss
buffer resb 80
target resb 80
section .text
global Example
Example:
        sub     rsp, {frame}
{{lines}}
bad_line:
        xor     {status}, {status}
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
MICROSOFT_X64, SYSTEM_V = "Microsoft x64", "System V"
# The label above each block of an entry's lines: (convention, language of
# the block, assembler's name, frame, file suffix, object format).
LINES = {
    "Microsoft x64, NASM (`-f win64`)":
        (MICROSOFT_X64, "nasm", "nasm",
         NASM_FRAME.format(note="", frame=56, status="ecx"), ".nasm", "win64"),
    "System V, NASM (`-f elf64`)":
        (SYSTEM_V, "nasm", "nasm",
         NASM_FRAME.format(note="section .note.GNU-stack noalloc noexec nowrite progbits",
                           frame=16, status="edi"), ".nasm", "elf64"),
    "Microsoft x64, MASM": (MICROSOFT_X64, "asm", "llvm-ml", MASM_FRAME, ".asm", None),
}
# The argument registers, each with the names of its parts.
REGISTER_PARTS = {
    "rcx": ("rcx", "ecx", "cx", "cl"), "rdx": ("rdx", "edx", "dx", "dl"),
    "rdi": ("rdi", "edi", "di", "dil"), "rsi": ("rsi", "esi", "si", "sil"),
    "r8": ("r8", "r8d", "r8w", "r8b"), "r9": ("r9", "r9d", "r9w", "r9b"),
}
FAMILY = {part: family for family, parts in REGISTER_PARTS.items() for part in parts}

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


HEADER = os.path.join(INCLUDE, "console.h")
# The bytes of each field type of console.h's structures, and of each data
# directive of the include files.
C_TYPES = {"int64_t": ctypes.c_int64, "bool": ctypes.c_bool}
DIRECTIVE_SIZES = {"b": 1, "w": 2, "d": 4, "q": 8}


def header_constants():
    """{name: value} of the constants that the include files restate: each
    number console.h defines (CONSOLE_INTEGER_LINE_CAPACITY and the others,
    but for its version), and the bytes of the line break, which console.h
    gives as "CR LF (13, 10)"."""
    text = read(HEADER)
    defined = {name: int(value) for name, value in
               re.findall(r"^#define (CONSOLE_(?!VERSION_)\w+) (\d+)$", text, re.M)}
    cr, lf = re.search(r"CR LF \((\d+), (\d+)\)", text).groups()
    return {**defined, "CR": int(cr), "LF": int(lf)}


def header_result_layout():
    """[(field, offset, size)] and the size of console.h's Signed64Result,
    laid out by ctypes as the C compiler lays it out."""
    body = re.search(r"typedef struct Signed64Result \{(.*?)\} Signed64Result;", read(HEADER), re.S)
    fields = [(name, C_TYPES[kind]) for kind, name in re.findall(r"(\w+) (\w+);", body[1])]
    layout = type("Signed64Result", (ctypes.Structure,), {"_fields_": fields})
    return ([(name, getattr(layout, name).offset, getattr(layout, name).size) for name, _ in fields],
            ctypes.sizeof(layout))


def include_result_layout(name, text):
    """[(field, offset, size)] of the named fields of an include file's
    Signed64Result, and the size of the whole, padding included."""
    if name == "console_nasm.inc":
        body = re.search(r"^struc Signed64Result$(.*?)^endstruc$", text, re.S | re.M)[1]
        rows = re.findall(r"^\s*(?:\.(\w+):)?\s*res([bwdq]) (\d+)", body, re.M)
    else:
        body = re.search(r"^Signed64Result struct$(.*?)^Signed64Result ends$", text, re.S | re.M)[1]
        rows = [(field, kind, count or "1") for field, kind, count in
                re.findall(r"^\s*(\w+)?\s+d([bwdq]) (?:(\d+) dup )?\(?\?\)?", body, re.M)]
    fields, offset = [], 0
    for field, kind, count in rows:
        size = DIRECTIVE_SIZES[kind] * int(count)
        if field:
            fields.append((field, offset, size))
        offset += size
    return fields, offset


def quoted_numbers(constants, size):
    """(file, quoted, expected) for each number that a doc, an example or an
    include file quotes for one of console.h's facts."""
    capacity = constants["CONSOLE_INTEGER_LINE_CAPACITY"]
    quotes = [
        (r"CONSOLE_INTEGER_LINE_CAPACITY`?\s*(?:\(|equ\s+|=\s*|is\s+)(\d+)", capacity),
        (r"(\d+) bytes looked at", capacity - 1),
        (r"GetSigned64's result, (\d+) bytes", size),
    ]
    paths = [os.path.join(SOURCE_DIR, "README.md"), *glob.glob(os.path.join(SOURCE_DIR, "docs", "*.md")),
             *glob.glob(os.path.join(SOURCE_DIR, "examples", "*")), *glob.glob(os.path.join(INCLUDE, "*.inc"))]
    for path in sorted(paths):
        if os.path.isfile(path):
            for pattern, expected in quotes:
                for quoted in re.findall(pattern, read(path)):
                    yield os.path.relpath(path, SOURCE_DIR), int(quoted), expected


class IncludeFilesTest(unittest.TestCase):
    def test_each_declares_the_procedures_and_the_services_once(self):
        # The operations of their one list, which console.h declares too;
        # the seven services; and in NASM the checked library's dumps (the
        # MASM file declares those in the macros that call them).
        procedures = c_functions(os.path.join(INCLUDE, "console.h"))
        self.assertEqual(procedures, operations.NAMES)
        services = c_functions(SERVICES_HEADER)
        self.assertEqual(len(services), 7, services)
        dumps = c_functions(os.path.join(INCLUDE, "console_checked.h"))
        for name, pattern in EXTERNS.items():
            with self.subTest(file=name):
                declared = pattern.findall(read(os.path.join(INCLUDE, name)))
                twice = [n for n, count in collections.Counter(declared).items() if count > 1]
                self.assertEqual(twice, [])
                expected = set(procedures) | set(services)
                if name == "console_nasm.inc":
                    expected |= set(dumps)
                self.assertEqual(set(declared), expected)

    def test_each_restates_the_constants_of_console_h(self):
        # Every constant an include file defines is one of console.h's, with
        # its value there.
        constants = header_constants()
        for name in EXTERNS:
            with self.subTest(file=name):
                defined = re.findall(r"^(\w+) equ (\d+)\b", read(os.path.join(INCLUDE, name)), re.M | re.I)
                self.assertEqual({n: int(v) for n, v in defined}, constants)

    def test_each_lays_out_signed64result_as_console_h(self):
        expected = header_result_layout()
        for name in EXTERNS:
            with self.subTest(file=name):
                self.assertEqual(include_result_layout(name, read(os.path.join(INCLUDE, name))),
                                 expected)

    def test_numbers_quoted_for_console_h_facts_are_its_own(self):
        _, size = header_result_layout()
        for path, quoted, expected in quoted_numbers(header_constants(), size):
            with self.subTest(file=path, quoted=quoted):
                self.assertEqual(quoted, expected)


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


def labelled_blocks(text):
    """[(label, language, lines)] of the code blocks of `text` that stand
    under a line "LABEL:" and an empty one."""
    return re.findall(r"^([^\n]+):\n\n```(\w+)\n(.*?)^```", text, re.S | re.M)


class ProcedureEntriesTest(unittest.TestCase):
    """Each entry of the guide's "The procedures" (the fifteen and
    ExitProcess) has lines for NASM in both conventions and for MASM, each
    block under its label, that call it, name none of the argument
    registers that only the other convention uses for it, and assemble, in
    the frame they assume, with the include files."""

    def entries(self):
        text = read(GUIDE)
        section = re.search(r"^## The procedures\n(.*?)^## ", text, re.S | re.M).group(1)
        return re.findall(r"^### (\w+)\n(.*?)(?=^### |\Z)", section, re.S | re.M)

    @staticmethod
    def argument_registers(body):
        """{convention: set of register families} of the entry's Arguments row."""
        row = re.search(r"^\| Arguments \|(.*?)\|(.*?)\|$", body, re.M)
        return {convention: {FAMILY[name] for name in re.findall(r"\b\w+\b", cell.lower()) if name in FAMILY}
                for convention, cell in zip((MICROSOFT_X64, SYSTEM_V), row.groups())}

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

    def assemble_lines(self, label, lines):
        """Assembles lines shown under `label` in the frame they assume."""
        _, _, tool, frame, suffix, form = LINES[label]
        path = {"nasm": NASM, "llvm-ml": LLVM_ML}[tool]
        if not path:
            self.skipTest(skips.missing(tool, "the guide's lines not assembled"))
        include = os.path.join(INCLUDE, "")
        if tool == "nasm":
            command = lambda src, obj: [path, "-f", form, f"-I{include}", src, "-o", obj]
        else:
            command = lambda src, obj: [path, "-m64", "-I", include, "/c", "/Fo", obj, src]
        self.assemble(command, frame.format(lines=lines.rstrip()), suffix)

    def test_each_entry_s_lines_call_it_in_their_convention_and_assemble(self):
        for name, body in self.entries():
            blocks = labelled_blocks(body)
            registers = self.argument_registers(body)
            for label, (convention, language, *_) in LINES.items():
                with self.subTest(procedure=name, lines=label):
                    lines = [text for above, kind, text in blocks if (above, kind) == (label, language)]
                    self.assertEqual(len(lines), 1, body)
                    self.assertRegex(lines[0], rf"\bcall\s+{name}\b")
                    other = set.union(*registers.values()) - registers[convention]
                    named = {FAMILY[word] for word in re.findall(r"\b\w+\b", re.sub(r";.*", "", lines[0]))
                             if word in FAMILY}
                    self.assertEqual(named & other, set(), "the other convention's registers")
                    self.assemble_lines(label, lines[0])

    def test_the_questions_lines_assemble_in_each_convention(self):
        # The answers of "Questions a learner asks" that show lines show
        # them for the three, in the procedures' frame.
        section = re.search(r"^## Questions a learner asks\n(.*?)^## ", read(GUIDE), re.S | re.M).group(1)
        answers = re.findall(r"^### ([^\n]+)\n(.*?)(?=^### |\Z)", section, re.S | re.M)
        self.assertTrue(answers)
        for question, body in answers:
            blocks = labelled_blocks(body)
            if not blocks:
                continue
            self.assertEqual(sorted(label for label, _, _ in blocks), sorted(LINES), question)
            for label, _, lines in blocks:
                with self.subTest(question=question, lines=label):
                    self.assemble_lines(label, lines)


if __name__ == "__main__":
    unittest.main()
