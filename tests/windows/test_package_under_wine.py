"""The Windows build installed (`cmake --install` into a fresh prefix): its
files, its exported targets and console.pc, the consumer project
(tests/consumer) cross-built against it through find_package and through
pkg-config, and programs with namesakes of library operations, then run
under Wine on a console."""
import os
import re
import unittest

import skips
from test_package import (ASM_SHOWN, CC, CXX, DOC_FILES, EXIT_STATUS, NASM, PROGRAM,
                          STANDARD, TEMPLATE_LIBRARY, TEMPLATE_SHOWN, TEMPLATE_TYPED, TYPED,
                          VERSION, VERSION_SHOWN, Workspace, run)
from test_package import SHOWN as SHOWN_ON_PIPES
from wine import Pane, keep_wine_server, render, run_on_pipes

# Built with MSVC-style tools (clang-cl, lld-link): the libraries are
# console.lib and console_streams.lib, and there are no pkg-config files;
# nor, with no C runtime to link, the programs that need one.
MSVC_TOOLS = os.environ.get("FRONT_END") == "MSVC"
NO_RUNTIME = os.environ.get("NO_C_RUNTIME") == "1"
LINKER = os.environ.get("LINKER", "")
LLVM_ML = os.environ.get("LLVM_ML", "")

COMMON_FILES = DOC_FILES | {
    "include/console.h",
    "include/console_checked.h",
    "include/console_masm.inc",
    "include/console_nasm.inc",
    "include/console_kernel.h",
    "include/console_call.h",
    "lib/cmake/console/consoleConfig.cmake",
    "lib/cmake/console/consoleConfigVersion.cmake",
    "lib/cmake/console/consoleTargets.cmake",
}
# The starter projects of this toolchain's assemblers
# (share/console/templates), each with a build.bat; the top folder's
# README.txt.
TEMPLATE = "masm" if MSVC_TOOLS else "nasm-windows"
TEMPLATE_FILES = {"nasm-windows": ("hello.nasm",), "masm": ("hello.asm", "hello.vcxproj")}
COMMON_FILES |= {"README.txt"} | {
    f"share/console/templates/{template}/{name}"
    for template in (("masm", "nasm-windows") if MSVC_TOOLS else ("nasm-windows",))
    for name in ("CMakeLists.txt", "README.md", "build.bat", *TEMPLATE_FILES[template])}
if MSVC_TOOLS:
    INSTALLED_FILES = COMMON_FILES | {"lib/console.lib", "lib/console_streams.lib",
                                      "lib/console_checked.lib", "lib/console_checked_streams.lib"}
else:
    INSTALLED_FILES = COMMON_FILES | {
        "lib/libconsole.a",
        "lib/libconsole_streams.a",
        "lib/libconsole_checked.a",
        "lib/libconsole_checked_streams.a",
        "lib/pkgconfig/console.pc",
        "lib/pkgconfig/console-streams.pc",
        "share/console/mingw-w64-x86_64.cmake",
        "lib/pkgconfig/console-checked.pc",
        "lib/pkgconfig/console-checked-streams.pc",
    }
IMPORTED = [("console::console", "STATIC"), ("console::platform_headers", "INTERFACE"),
            ("console::streams", "STATIC"), ("console::checked", "STATIC"),
            ("console::checked_streams", "STATIC")]

# What a consumer program shows on a console when "-42" is typed: the
# echoed line comes between the prompt and the answer.
SHOWN = {language: standard + b"\r\n" + VERSION_SHOWN + b"\r\nnumber? -42\r\n-42 = FFFFFFFFFFFFFFD6 ok\r\n"
         for language, standard in STANDARD.items()}


# Without a Windows SDK the package brings its stand-ins and the toolchain
# file, which the consumers use from the installed tree.
NO_SDK_FILES = {
    "share/console/clang-cl-x86_64.cmake",
    "share/console/ConsoleLlvmMl.cmake",
    "share/console/llvm-ml-order.txt",
    "share/console/no-sdk/windows.h",
    "share/console/no-sdk/kernel32.def",
    "share/console/no-sdk/kernel32.lib",
}
if MSVC_TOOLS and NO_RUNTIME:
    INSTALLED_FILES |= NO_SDK_FILES

# What the consumer programs in assembly show there.
ASM_SHOWN_ON_CONSOLE = ASM_SHOWN.replace(b"? -42 ", b"? -42\r\n-42 ")


class WindowsPackageTest(Workspace):
    def setUp(self):
        super().setUp()
        # The consumers build with the toolchain file the package installs.
        if not MSVC_TOOLS:
            self.toolchain_file = os.path.join(self.prefix, "share", "console",
                                               "mingw-w64-x86_64.cmake")
        elif NO_RUNTIME:
            self.toolchain_file = os.path.join(self.prefix, "share", "console",
                                               "clang-cl-x86_64.cmake")

    def check_under_wine(self, program, language, shown=None):
        with self.subTest(program=program):
            with Pane(program, []) as pane:
                pane.wait_until_console_ready()
                pane.wait_for(lambda rows: rows[-1:] == ["number?"], "the prompt")
                pane.type_line("-42")
                rows, status = pane.wait_for_exit()
            self.assertEqual(rows, render(SHOWN[language] if shown is None else shown))
            self.assertEqual(status, EXIT_STATUS)

    def test_installed_files_and_kernel32(self):
        found = self.installed_files()
        per_config = {f for f in found if re.fullmatch(r"lib/cmake/console/consoleTargets-\w+\.cmake", f)}
        self.assertEqual(len(per_config), 1, sorted(found))
        self.assertEqual(found - per_config, INSTALLED_FILES)
        targets = self.cmake_files()["consoleTargets.cmake"]
        self.assertEqual(sorted(re.findall(r"add_library\((\S+) (\w+) IMPORTED\)", targets)),
                         sorted(IMPORTED))
        # The library's targets link kernel32 through the services' target.
        self.assertEqual(targets.count('INTERFACE_LINK_LIBRARIES "kernel32"'), 1)
        self.assertEqual(targets.count('INTERFACE_LINK_LIBRARIES "console::platform_headers"'),
                         len(IMPORTED) - 1)
        for name, text in self.cmake_files().items():
            for word in ("console_warnings", "console_sanitize", "-W", "/W"):
                with self.subTest(file=name, word=word):
                    self.assertNotIn(word, text)
        if MSVC_TOOLS:
            return
        self.assertEqual(self.pkg_config("--libs")[1:], ["-lconsole", "-lkernel32"])
        self.assertEqual(self.pkg_config("--libs", package="console-streams")[1:],
                         ["-lconsole_streams", "-lkernel32"])
        self.assertIn("-DCONSOLE_STREAM_SERVICES",
                      self.pkg_config("--cflags", package="console-streams"))
        self.assertEqual(self.pkg_config("--libs", package="console-checked")[1:],
                         ["-lconsole_checked", "-lkernel32"])
        self.assertEqual(self.pkg_config("--libs", package="console-checked-streams")[1:],
                         ["-lconsole_checked_streams", "-lkernel32"])
        self.assertIn("-DCONSOLE_STREAM_SERVICES",
                      self.pkg_config("--cflags", package="console-checked-streams"))

    def test_consumer_through_find_package(self):
        # The toolchain confines package searches to the mingw-w64 tree, so
        # the package is named by its folder.
        build = self.build("build", f"-Dconsole_DIR={self.prefix}/lib/cmake/console")
        for language in ("C", "CXX"):
            self.check_under_wine(os.path.join(build, PROGRAM[language] + ".exe"), language)

    def test_consumer_in_assembly_through_find_package(self):
        # MASM with MSVC-style tools, NASM (-f win64) with mingw-w64: a
        # project that enables C and the assembler, no C++.
        if MSVC_TOOLS:
            source, program = "masm", "consumer_masm"
        elif NASM:
            source, program = "nasm", "consumer_nasm"
        else:
            self.skipTest(skips.missing("nasm", "the NASM consumer is not built"))
        build = self.build(f"build-{source}", f"-Dconsole_DIR={self.prefix}/lib/cmake/console",
                           source=os.path.join(self.consumer, source))
        self.check_under_wine(os.path.join(build, program + ".exe"), None, ASM_SHOWN_ON_CONSOLE)

    def test_consumer_with_the_stream_services_on_pipes(self):
        build = self.build("build", f"-Dconsole_DIR={self.prefix}/lib/cmake/console",
                           "-DCONSUMER_LANGUAGES=C", "-DCONSUMER_LIBRARY=console::streams")
        keep_wine_server()
        status, out = run_on_pipes([os.path.join(build, PROGRAM["C"] + ".exe")], TYPED)
        self.assertEqual(out, SHOWN_ON_PIPES["C"])
        self.assertEqual(status, EXIT_STATUS)

    def test_template_in_both_configurations(self):
        # The starter project as installed, on a console: the checked
        # library in Debug, the plain one in Release.
        if not (MSVC_TOOLS or NASM):
            self.skipTest(skips.missing("nasm", "the starter project is not built"))
        if MSVC_TOOLS and not LLVM_ML:
            self.skipTest(skips.missing("llvm-ml", "the starter project is not built"))
        name = TEMPLATE_TYPED.decode().rstrip("\n")
        for build_type in TEMPLATE_LIBRARY:
            with self.subTest(build_type=build_type):
                build = self.build_template(TEMPLATE, build_type,
                                            f"-Dconsole_DIR={self.prefix}/lib/cmake/console")
                with Pane(os.path.join(build, "hello.exe"), []) as pane:
                    pane.wait_until_console_ready()
                    pane.wait_for(lambda rows: rows[-1:] == ["Your name?"], "the prompt")
                    pane.type_line(name)
                    rows, status = pane.wait_for_exit()
                shown = TEMPLATE_SHOWN.replace(b"? ", b"? " + name.encode() + b"\r\n")
                self.assertEqual(rows, render(shown))
                self.assertEqual(status, 0)

    @skips.applies(NO_RUNTIME or not MSVC_TOOLS,
                   "the stand-ins for the Windows SDK, which a build with the SDK does not install")
    def test_consumer_in_assembly_by_hand(self):
        # The command lines of docs/assembly.md: llvm-ml and lld-link with
        # the installed stand-ins, or nasm -f win64 and the mingw-w64 driver.
        include = os.path.join(self.prefix, "include")
        objects = os.path.join(self.root, "consumer.obj")
        program = os.path.join(self.root, "consumer.exe")
        if MSVC_TOOLS:
            if not LLVM_ML:
                self.skipTest(skips.missing("llvm-ml", "the MASM consumer is not assembled"))
            run([LLVM_ML, "-m64", "-I", include, "/c", "/Fo", objects,
                 os.path.join(self.consumer, "masm", "consumer.asm")])
            run([LINKER, "/ENTRY:ConsumerEntry", "/SUBSYSTEM:CONSOLE", "/NODEFAULTLIB", objects,
                 os.path.join(self.prefix, "lib", "console.lib"),
                 os.path.join(self.prefix, "share", "console", "no-sdk", "kernel32.lib"),
                 f"/OUT:{program}"])
        else:
            if not NASM:
                self.skipTest(skips.missing("nasm", "the NASM consumer is not assembled"))
            run([NASM, "-f", "win64", f"-I{include}/",
                 os.path.join(self.consumer, "nasm", "consumer.nasm"), "-o", objects])
            run([CC, objects, "-nostartfiles", "-nostdlib", "-Wl,--entry,ConsumerEntry",
                 "-Wl,--subsystem,console", f"-L{self.prefix}/lib", "-lconsole", "-lkernel32",
                 "-o", program])
        self.check_under_wine(program, None, ASM_SHOWN_ON_CONSOLE)

    @skips.applies(MSVC_TOOLS and NO_RUNTIME, "MSVC-style tools with no Windows SDK")
    def test_consumer_by_hand_with_the_installed_stand_ins(self):
        # The command lines of docs/usage.md, with the SDK's stand-ins as
        # installed: windows.h from share/console/no-sdk, and kernel32.lib.
        no_sdk = os.path.join(self.prefix, "share", "console", "no-sdk")
        objects = os.path.join(self.root, "main.obj")
        program = os.path.join(self.root, PROGRAM["C"] + ".exe")
        run([CC, "--target=x86_64-pc-windows-msvc", "/c", "/O2", "/GS-", "/std:c11",
             "/clang:-ffreestanding", f"-imsvc{no_sdk}", f"-I{self.prefix}/include",
             f'/DCONSUMER_PACKAGE_VERSION="{VERSION}"', f"/Fo{objects}", "--",
             os.path.join(self.consumer, "main.c")])
        run([LINKER, "/ENTRY:main", "/SUBSYSTEM:CONSOLE", "/NODEFAULTLIB", objects,
             os.path.join(self.prefix, "lib", "console.lib"), os.path.join(no_sdk, "kernel32.lib"),
             f"/OUT:{program}"])
        self.check_under_wine(program, "C")

    @skips.applies(not MSVC_TOOLS, "pkg-config files, which a build with MSVC-style tools has not")
    def test_consumer_through_pkg_config(self):
        cflags, libs = self.compiler_flags()
        for language, compiler, standard, source in (("C", CC, "-std=c11", "main.c"),
                                                      ("CXX", CXX, "-std=c++17", "main.cpp")):
            program = os.path.join(self.root, PROGRAM[language] + ".exe")
            run([compiler, standard, "-Wall", "-Wextra", "-Werror", *cflags,
                 os.path.join(self.consumer, source), "-o", program, "-static", *libs])
            self.check_under_wine(program, language)

    @skips.applies(not NO_RUNTIME, "a C runtime, which the namesake programs need")
    def test_a_namesake_in_the_program_never_replaces_the_library_s_own(self):
        def check_run(program, typed, shown):
            # A program that reads writes nothing before: the echoed line
            # comes first.
            with Pane(program + ".exe", []) as pane:
                pane.wait_until_console_ready()
                if typed:
                    pane.type_line(typed.decode().rstrip("\n"))
                rows, status = pane.wait_for_exit()
            self.assertEqual(rows, render(typed.replace(b"\n", b"\r\n") + shown))
            self.assertEqual(status, 0)

        clashed = self.check_namesakes(CC, check_run, "-static")
        self.assertEqual(clashed, ["GetLine", "TextLength", "PutHexSized", "NextRandom"])


if __name__ == "__main__":
    unittest.main()
