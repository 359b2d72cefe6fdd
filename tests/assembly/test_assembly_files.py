"""The files for programs in assembly: the include files for MASM and NASM
(library/include/console_*.inc) declare exactly the procedures that
console.h declares and the kernel services that the POSIX stand-in's
header declares, each once, so that neither can drift from the C headers;
and the programs and CMake projects shown in docs/assembly.md are the
consumer projects that the package tests build (tests/consumer/nasm,
masm), so that what the guide shows is what is built and run."""
import collections
import os
import re
import unittest

SOURCE_DIR = os.environ.get("SOURCE_DIR", "")
INCLUDE = os.path.join(SOURCE_DIR, "library", "include")
SERVICES_HEADER = os.path.join(SOURCE_DIR, "platform", "include", "console_services.h")
GUIDE = os.path.join(SOURCE_DIR, "docs", "assembly.md")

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


if __name__ == "__main__":
    unittest.main()
