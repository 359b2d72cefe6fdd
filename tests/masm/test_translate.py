"""tools/console_masm.py's translation: what 64-bit MASM has not is
refused at its line with what to write instead; what is no course
construct is left as it is; every line keeps its number in llvm-ml's
messages; the command line prints errors as the assembler does."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

import skips
from console_masm import MasmError, translate

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(os.environ.get("SOURCE_DIR", ""), "tools", "console_masm.py")
LLVM_ML = os.environ.get("LLVM_ML", "")
INCLUDE = os.path.join(os.environ.get("SOURCE_DIR", ""), "library", "include")


def procedure(line):
    """A file with `line` at line 3, in a procedure."""
    return f".code\nmain PROC\n    {line}\n    ret\nmain ENDP\nEND\n"


# A file with a line that 64-bit MASM has not, or that cannot be had, the
# line, and words its message must hold: the construct and what to write.
REFUSED = [
    (procedure(".IF rax == 1"), 3, [".IF is not part of 64-bit MASM", "cmp"]),
    (procedure(".ELSEIF rax == 2"), 3, [".ELSEIF", "cmp"]),
    (procedure(".WHILE rcx > 0"), 3, [".WHILE", "jmp top"]),
    (procedure(".REPEAT"), 3, [".REPEAT", "jl top"]),
    (procedure(".UNTIL rcx == 0"), 3, [".UNTIL", "conditional jump"]),
    (procedure(".BREAK"), 3, [".BREAK", "jmp"]),
    (procedure("invoke ExitProcess, 0"), 3,
     ["invoke is not part of 64-bit MASM", "RCX", "call ExitProcess"]),
    (procedure("mov rcx, ADDR message"), 3, ["ADDR is not part of 64-bit MASM",
                                             "lea rcx, message"]),
    (".code\nmain PROC USES rbx\n    nop\n    LOCAL late:QWORD\n    ret\nmain ENDP\nEND\n",
     4, ["LOCAL comes right after the PROC line"]),
    (".code\nmain PROC FRAME USES rbx\n    ret\nmain ENDP\nEND\n", 2,
     ["PROC FRAME with USES", ".PUSHREG"]),
    (".code\nmain PROC args:VARARG\n    ret\nmain ENDP\nEND\n", 2, ["VARARG", "RCX"]),
    (".code\nmain PROC FRAME\n    LOCAL x:QWORD\n    ret\nmain ENDP\nEND\n", 3,
     ["LOCAL in a PROC FRAME", ".ALLOCSTACK"]),
]

# Lines no course construct is in: a macro's LOCAL labels, the words in
# texts and comments, a PROC without USES or parameters.
UNTOUCHED = """Twice MACRO value
    LOCAL skip
    jmp skip
skip:
    add value, value
ENDM
.data
words db ".IF invoke ADDR LOCAL", 0   ; .WHILE invoke ADDR x
addr dq words
.code
plain PROC
    Twice rax   ; invoke is no 64-bit instruction
    mov rax, addr ; ADDR words
    ret
plain ENDP
END"""



class TranslateTest(unittest.TestCase):
    def test_what_64_bit_masm_has_not_is_named_at_its_line(self):
        for text, line, words in REFUSED:
            with self.subTest(text=text):
                with self.assertRaises(MasmError) as raised:
                    translate(text, "course.asm")
                self.assertEqual(raised.exception.line, line)
                for word in words:
                    self.assertIn(word, raised.exception.message)

    def test_what_is_no_course_construct_stays(self):
        self.assertEqual(translate(UNTOUCHED, "plain.asm"), (UNTOUCHED, None))

    def test_blocks_inside_a_procedure_with_a_frame(self):
        # A repeat block's lines are expanded in the procedure: its names of
        # the frame are translated; a macro's LOCAL names its own labels.
        text = ("main PROC USES rbx\n    LOCAL count:QWORD\n    REPT 2\n    add count, 1\n"
                "    ENDM\nSkip MACRO\n    LOCAL over\n    jmp over\nover:\n    ENDM\n"
                "    mov rax, count\n    ret\nmain ENDP\n")
        lines = translate(text, "course.asm")[0].split("\n")
        self.assertEqual([line for line in lines if "[rbp - 8]" in line or "over" in line],
                         ["    add QWORD PTR [rbp - 8], 1", "    LOCAL over", "    jmp over",
                          "over:", "    mov rax, QWORD PTR [rbp - 8]"])

    def test_anonymous_labels_are_named_apart(self):
        # @B is the nearest @@: above (on its own line, that one), @F the
        # nearest below; a macro's @@: stays, as each expansion has its own.
        text = ("@@: dec rcx\n    jnz @B\n    jmp @f\n@@:\n    je @F\n@@: jmp @B\n"
                "Wait MACRO\n@@: jmp @B\nENDM\n")
        self.assertEqual(translate(text, "course.asm")[0].split("\n"), [
            "console_anonymous_0: dec rcx", "    jnz console_anonymous_0",
            "    jmp console_anonymous_1", "console_anonymous_1:",
            "    je console_anonymous_2", "console_anonymous_2: jmp console_anonymous_2",
            "Wait MACRO", "@@: jmp @B", "ENDM", ""])

    def test_declarations_and_the_entry(self):
        text = ("OPTION CASEMAP:NONE\nExitProcess PROTO :DWORD\nUnused PROTO\n"
                "EXTRN PutText:PROC, Unseen:PROC\n.code\nmain PROC\ncall PutText\n"
                "call ExitProcess\nmain ENDP\nEND main\n")
        translated, entry = translate(text, "course.asm")
        self.assertEqual(entry, "main")
        # Only what the file uses is declared: llvm-ml 15 and later put every
        # EXTERN into the object, and lld-link wants a definition for each.
        self.assertEqual(translated.split("\n")[:5],
                         ['# 2 "course.asm"', "EXTERN ExitProcess:PROC", "",
                          "EXTERN PutText:PROC", ".code"])
        self.assertEqual(translated.split("\n")[-2], "END")

    @skips.needs(LLVM_ML, "llvm-ml", "the line numbers of llvm-ml's messages are not checked")
    def test_each_line_keeps_its_number(self):
        # A line llvm-ml refuses, in place of each line of cases/frame.asm that
        # holds an instruction: before, between and after the lines the
        # frames add, llvm-ml names the course file and that line.
        with open(os.path.join(HERE, "cases", "frame.asm")) as file:
            lines = file.read().split("\n")
        numbers = [number for number, line in enumerate(lines, start=1)
                   if re.match(r"\s+(mov|add|ret|lea|call|cmp|jne)\b", line)]
        self.assertGreater(len(numbers), 20)
        with tempfile.TemporaryDirectory() as folder:
            for number in numbers:
                with self.subTest(line=number, text=lines[number - 1].strip()):
                    broken = lines[:number - 1] + ["        bogus_mnemonic"] + lines[number:]
                    source = os.path.join(folder, "frame.asm")
                    translated, _ = translate("\n".join(broken), source)
                    target = os.path.join(folder, "translated.asm")
                    with open(target, "w") as file:
                        file.write(translated)
                    result = subprocess.run(
                        [LLVM_ML, "-m64", "-I", INCLUDE, "/c", "/Fo",
                         os.path.join(folder, "frame.obj"), target],
                        capture_output=True, text=True, timeout=60)
                    errors = re.findall(r"^(.*):(\d+):\d+: error: (.*)$", result.stderr, re.M)
                    self.assertEqual(errors, [(source, str(number),
                                               "invalid instruction mnemonic 'bogus_mnemonic'")],
                                     result.stderr)


    @skips.needs(LLVM_ML, "llvm-ml", "the line numbers of llvm-ml's messages are not checked")
    def test_a_name_defined_twice_is_told_at_its_line(self):
        # llvm-ml tells this by the lines of the file it reads, not by the
        # line markers: in a file without frames, they are the course file's.
        with open(os.path.join(HERE, "cases", "labels.asm")) as file:
            lines = file.read().split("\n")
        number = lines.index("finish LABEL NEAR") + 1
        lines[number - 2] = "finish:"
        with tempfile.TemporaryDirectory() as folder:
            target = os.path.join(folder, "labels.asm")
            with open(target, "w") as file:
                file.write(translate("\n".join(lines), target)[0])
            result = subprocess.run([LLVM_ML, "-m64", "-I", INCLUDE, "/c", "/Fo",
                                     os.path.join(folder, "labels.obj"), target],
                                    capture_output=True, text=True, timeout=60)
        self.assertIn(f"labels.asm:{number}:1: error: symbol 'finish' is already defined",
                      result.stderr)


class CommandLineTest(unittest.TestCase):
    def run_tool(self, *args):
        return subprocess.run([sys.executable, TOOL, *args], capture_output=True, text=True,
                              timeout=30)

    def test_an_error_as_the_assembler_prints_it(self):
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "course.asm")
            with open(source, "w") as file:
                file.write(procedure("invoke ExitProcess, 0"))
            result = self.run_tool(source, os.path.join(folder, "out.asm"))
            self.assertEqual(result.returncode, 2)
            self.assertRegex(result.stderr, rf"^{re.escape(source)}\(3\): error: invoke is not "
                                            r"part of 64-bit MASM")
            self.assertFalse(os.path.exists(os.path.join(folder, "out.asm")))

    def test_the_entry_and_the_translated_file(self):
        case = os.path.join(HERE, "cases", "declarations.asm")
        self.assertEqual(self.run_tool("--entry", case).stdout, "main\n")
        with tempfile.TemporaryDirectory() as folder:
            target = os.path.join(folder, "out.asm")
            result = self.run_tool(case, target)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(target) as file:
                # A line marker in place of the heading comment: llvm-ml
                # then names the course file, and no line moves.
                self.assertEqual(file.readline(), f'# 2 "{case}"\n')
