"""The Windows build installed (`cmake --install` into a fresh prefix): its
files, its exported targets and console.pc, and the consumer project
(tests/consumer) cross-built against it through find_package and through
pkg-config, then run under Wine on a console."""
import os
import re
import unittest

from test_package import CC, CXX, EXIT_STATUS, PROGRAM, Workspace, run
from wine import Pane, render

INSTALLED_FILES = {
    "include/console.h",
    "include/console_kernel.h",
    "lib/libconsole.a",
    "lib/cmake/console/consoleConfig.cmake",
    "lib/cmake/console/consoleConfigVersion.cmake",
    "lib/cmake/console/consoleTargets.cmake",
    "lib/pkgconfig/console.pc",
}

# What a consumer program shows on a console when "-42" is typed: the
# echoed line comes between the prompt and the answer.
SHOWN = {
    "C": b"C +201112\r\nnumber? -42\r\n-42 = FFFFFFFFFFFFFFD6 ok\r\n",
    "CXX": b"C++ +201703\r\nnumber? -42\r\n-42 = FFFFFFFFFFFFFFD6 ok\r\n",
}


class WindowsPackageTest(Workspace):
    def check_under_wine(self, program, language):
        with self.subTest(program=program):
            with Pane(program, []) as pane:
                pane.wait_until_console_ready()
                pane.wait_for(lambda rows: rows[-1:] == ["number?"], "the prompt")
                pane.type_line("-42")
                rows, status = pane.wait_for_exit()
            self.assertEqual(rows, render(SHOWN[language]))
            self.assertEqual(status, EXIT_STATUS)

    def test_installed_files_and_kernel32(self):
        found = self.installed_files()
        per_config = {f for f in found if re.fullmatch(r"lib/cmake/console/consoleTargets-\w+\.cmake", f)}
        self.assertEqual(len(per_config), 1, sorted(found))
        self.assertEqual(found - per_config, INSTALLED_FILES)
        targets = self.cmake_files()["consoleTargets.cmake"]
        self.assertEqual(re.findall(r"add_library\((\S+) (\w+) IMPORTED\)", targets),
                         [("console::console", "STATIC")])
        self.assertIn('INTERFACE_LINK_LIBRARIES "kernel32"', targets)
        for name, text in self.cmake_files().items():
            for word in ("console_warnings", "console_sanitize", "-W"):
                with self.subTest(file=name, word=word):
                    self.assertNotIn(word, text)
        self.assertEqual(self.pkg_config("--libs")[1:], ["-lconsole", "-lkernel32"])

    def test_consumer_through_find_package(self):
        # The toolchain confines package searches to the mingw-w64 tree, so
        # the package is named by its folder.
        build = self.build("build", f"-Dconsole_DIR={self.prefix}/lib/cmake/console")
        for language in ("C", "CXX"):
            self.check_under_wine(os.path.join(build, PROGRAM[language] + ".exe"), language)

    def test_consumer_through_pkg_config(self):
        cflags = self.pkg_config("--cflags")
        libs = self.pkg_config("--libs")
        for language, compiler, standard, source in (("C", CC, "-std=c11", "main.c"),
                                                      ("CXX", CXX, "-std=c++17", "main.cpp")):
            program = os.path.join(self.root, PROGRAM[language] + ".exe")
            run([compiler, standard, "-Wall", "-Wextra", "-Werror", *cflags,
                 os.path.join(self.consumer, source), "-o", program, "-static", *libs])
            self.check_under_wine(program, language)


if __name__ == "__main__":
    unittest.main()
