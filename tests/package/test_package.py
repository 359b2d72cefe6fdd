"""The installed library as a user gets it: `cmake --install` of this build
into a fresh prefix, the files it puts there, and a project outside the
source tree (tests/consumer) that links the library through CMake's
find_package, through pkg-config and through add_subdirectory, in C11 and
in C++17, and runs; a build of the library alone, with none of the tools
that only the tests need; and programs with functions of their own named
like the library's operations.

Each test installs and builds in a temporary folder of its own."""
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import termios
import unittest

from cases import FIRST_RANDOM_VALUES, FORMAT
import skips

SOURCE_DIR = os.environ.get("SOURCE_DIR", "")
BUILD_DIR = os.environ.get("BUILD_DIR", "")
VERSION = os.environ.get("VERSION", "")
CMAKE = os.environ.get("CMAKE", "cmake")
GENERATOR = os.environ.get("GENERATOR", "Ninja")
MAKE_PROGRAM = os.environ.get("MAKE_PROGRAM", "")
CC = os.environ.get("CC", "cc")
CXX = os.environ.get("CXX", "c++")
PKG_CONFIG = os.environ.get("PKG_CONFIG", shutil.which("pkg-config") or "")
# A cross build names its toolchain file instead of its compilers.
TOOLCHAIN_FILE = os.environ.get("TOOLCHAIN_FILE", "")

CONSUMER_SOURCE = os.path.join(SOURCE_DIR, "tests", "consumer")

# What a consumer program shows for the typed line "-42", per language: its
# language and standard, the version of the library as the build found it
# and as the header's macros give it (both this build's version), then the
# number in decimal and in hexadecimal.
TYPED = b"-42\n"
STANDARD = {"C": b"C +201112", "CXX": b"C++ +201703"}
VERSION_SHOWN = (b"console %s, header " % VERSION.encode() +
                 b".".join(b"%+d" % int(part) for part in VERSION.split(".")))
SHOWN = {language: standard + b"\r\n" + VERSION_SHOWN + b"\r\nnumber? -42 = FFFFFFFFFFFFFFD6 ok\r\n"
         for language, standard in STANDARD.items()}
PROGRAM = {"C": "consumer_c", "CXX": "consumer_cxx"}
# The consumer ends through ExitProcess with this status.
EXIT_STATUS = 7
# What the consumer programs in assembly (tests/consumer/nasm, masm) show
# for that line: the number, with no language or version before it.
ASM_SHOWN = b"number? -42 = FFFFFFFFFFFFFFD6 ok\r\n"
NASM = os.environ.get("NASM", "")
LLVM_ML = os.environ.get("LLVM_ML", "")
# Whether this build has console::ms_abi (x86-64, a compiler that knows
# the Microsoft x64 convention).
MS_ABI = os.environ.get("MS_ABI") == "1"
EXAMPLES = os.path.join(SOURCE_DIR, "examples")

# The licence, the changes and the guides, in every package.
DOC_FILES = {
    "share/doc/console/LICENSE",
    "share/doc/console/CHANGELOG.md",
    "share/doc/console/README.md",
    "share/doc/console/docs/usage.md",
    "share/doc/console/docs/assembly.md",
    "share/doc/console/docs/console.md",
    "share/doc/console/docs/performance.md",
    "share/doc/console/docs/reliability.md",
}
INSTALLED_FILES = DOC_FILES | {
    "include/console.h",
    "include/console_checked.h",
    "include/console_masm.inc",
    "include/console_nasm.inc",
    "include/console_kernel.h",
    "include/console_call.h",
    "include/console_services.h",
    "lib/libconsole.a",
    "lib/libconsole_platform.a",
    "lib/libconsole_checked.a",
    "lib/cmake/console/consoleConfig.cmake",
    "lib/cmake/console/consoleConfigVersion.cmake",
    "lib/cmake/console/consoleTargets.cmake",
    "lib/pkgconfig/console.pc",
    "lib/pkgconfig/console-streams.pc",
    "lib/pkgconfig/console-checked.pc",
    "lib/pkgconfig/console-checked-streams.pc",
    "share/console/templates/nasm-linux/CMakeLists.txt",
    "share/console/templates/nasm-linux/hello.nasm",
    "share/console/templates/nasm-linux/README.md",
}
MS_ABI_FILES = {
    "lib/libconsole_ms_abi.a",
    "lib/libconsole_platform_ms_abi.a",
    "lib/pkgconfig/console-ms-abi.pc",
    "lib/libconsole_ms_abi_checked.a",
    "lib/pkgconfig/console-ms-abi-checked.pc",
    "lib/cmake/console/ConsoleMsAbiProgram.cmake",
}
if MS_ABI:
    INSTALLED_FILES |= MS_ABI_FILES
# console-run: the launcher and its modules.
CONSOLE_RUN = os.environ.get("CONSOLE_RUN") == "ON"
CONSOLE_RUN_FILES = {"bin/console-run"} | {
    f"share/console/tools/{module}.py"
    for module in ("console_run", "console_build", "console_grade", "console_junit",
                   "console_masm")} | {"share/console/llvm-ml-order.txt"}
if CONSOLE_RUN:
    INSTALLED_FILES |= CONSOLE_RUN_FILES

# The starter templates (share/console/templates): what each shows for the
# typed name, and the library a build type links.
TEMPLATE_TYPED = b"Ada\n"
TEMPLATE_SHOWN = b"Your name? Hello, Ada!\r\n"
TEMPLATE_LIBRARY = {"Debug": "console_checked", "Release": "console"}

# Programs with a namesake of a library operation (tests/consumer/namesake.c,
# compiled with -DOWN_<name>): what each reads, and what it shows when it
# links, the library's output and the program's closing line break.
NAMESAKES = [
    # namesake, typed, shown
    ("GetLine", b"-42\n", b"-42\r\n"),
    ("TextLength", b"", b"text\r\n"),
    ("PutText", b"x\n", FORMAT + b"-42000000FF\r\n"),
    ("PutHexSized", b"", b"00000000000000FF\r\n"),
    # The first value from the load state, modulo 1000.
    ("NextRandom", b"", b"%d\r\n" % (FIRST_RANDOM_VALUES[0] % 1000)),
]


def link_clash(output, name):
    """Whether a linker's output reports two definitions of `name`."""
    return re.search(rf"(multiple definition of|duplicate symbol:) [`'\"]?{name}\b", output)


def linked_libraries(commands):
    """The libraries of the console library that build commands link: by
    file (libconsole.a, console_checked.lib) or by -l."""
    found = re.finditer(r"\b(?:lib)?(console(?:_checked)?)\.(?:a|lib)\b"
                        r"|(?<!\S)-l(console(?:_checked)?)\b", commands)
    return {match.group(1) or match.group(2) for match in found}


def run(args, **kwargs):
    """Runs a command, failing the test with its output when it fails."""
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{shlex.join(args)} failed with status {result.returncode}:\n"
                             + result.stdout.decode(errors="replace"))
    return result.stdout.decode(errors="replace")


class Workspace(unittest.TestCase):
    """A temporary folder per test, with the library installed under
    `prefix` and a copy of the consumer project under `consumer`."""

    toolchain_file = TOOLCHAIN_FILE

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="console-package-")
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        self.prefix = os.path.join(self.root, "prefix")
        self.install()
        self.consumer = os.path.join(self.root, "consumer")
        shutil.copytree(CONSUMER_SOURCE, self.consumer)

    def install(self):
        run([CMAKE, "--install", BUILD_DIR, "--prefix", self.prefix])

    def compiler_flags(self):
        """The compiler and linker flags of the installed library, from
        console.pc, and the version it names, as the consumer needs it."""
        version = self.pkg_config("--modversion")[0]
        return ([f'-DCONSUMER_PACKAGE_VERSION="{version}"', *self.pkg_config("--cflags")],
                self.pkg_config("--libs"))

    def configure(self, name, *definitions, source=None):
        """Configures the consumer project (or the one in `source`) in a
        build folder `name`; returns the CompletedProcess, output and
        status included."""
        build = os.path.join(self.root, name)
        args = [CMAKE, "-S", source or self.consumer, "-B", build, "-G", GENERATOR,
                "-DCMAKE_BUILD_TYPE=Release", *definitions]
        if self.toolchain_file:
            args.append(f"-DCMAKE_TOOLCHAIN_FILE={self.toolchain_file}")
        else:
            args += [f"-DCMAKE_C_COMPILER={CC}", f"-DCMAKE_CXX_COMPILER={CXX}"]
        if MAKE_PROGRAM:
            args.append(f"-DCMAKE_MAKE_PROGRAM={MAKE_PROGRAM}")
        result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        return build, result

    def build(self, name, *definitions, source=None):
        build, result = self.configure(name, *definitions, source=source)
        self.assertEqual(result.returncode, 0, result.stdout.decode(errors="replace"))
        run([CMAKE, "--build", build, "-j", "2"])
        return build

    def build_template(self, name, build_type, *definitions):
        """Copies the installed starter project `name` (a folder of
        share/console/templates) out and builds it with `build_type`, the
        link line naming the library of that configuration; returns the
        build folder."""
        source = os.path.join(self.root, f"{name}-{build_type}")
        shutil.copytree(os.path.join(self.prefix, "share", "console", "templates", name), source)
        build, result = self.configure(f"build-{name}-{build_type}",
                                       f"-DCMAKE_BUILD_TYPE={build_type}", *definitions,
                                       source=source)
        self.assertEqual(result.returncode, 0, result.stdout.decode(errors="replace"))
        commands = run([CMAKE, "--build", build, "-v", "-j", "2"])
        # The link line names the library of this configuration, and only it.
        self.assertEqual(linked_libraries(commands), {TEMPLATE_LIBRARY[build_type]}, commands)
        return build

    def pkg_config(self, *args, package="console"):
        """pkg-config's answer for `package`, from the installed tree only."""
        if not PKG_CONFIG:
            self.skipTest(skips.missing("pkg-config", "console.pc not read"))
        env = dict(os.environ, PKG_CONFIG_LIBDIR=os.path.join(self.prefix, "lib", "pkgconfig"),
                   PKG_CONFIG_PATH="")
        return shlex.split(run([PKG_CONFIG, *args, package], env=env))

    def cmake_files(self):
        folder = os.path.join(self.prefix, "lib", "cmake", "console")
        texts = {}
        for name in os.listdir(folder):
            with open(os.path.join(folder, name)) as file:
                texts[name] = file.read()
        return texts

    def installed_files(self):
        found = set()
        for folder, _, names in os.walk(self.prefix):
            for name in names:
                found.add(os.path.relpath(os.path.join(folder, name), self.prefix))
        return found

    def check_program(self, path, language, typed=TYPED, shown=None, status=EXIT_STATUS):
        result = subprocess.run([path], input=typed, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
        self.assertEqual(result.stdout, SHOWN[language] if shown is None else shown, path)
        self.assertEqual(result.stderr, b"", path)
        self.assertEqual(result.returncode, status, path)

    def check_namesakes(self, compiler, check_run, *flags):
        """Builds tests/consumer/namesake.c once per case of NAMESAKES with
        `compiler`, `flags` and the installed library. Each either fails to
        link with an error naming the clash, or links, and then
        check_run(program, typed, shown) runs it. Returns the names that
        clashed."""
        cflags, libs = self.compiler_flags()
        clashed = []
        for name, typed, shown in NAMESAKES:
            with self.subTest(namesake=name):
                program = os.path.join(self.root, f"namesake_{name}")
                result = subprocess.run(
                    [compiler, "-std=c11", "-Wall", "-Wextra", "-Werror", *cflags,
                     f"-DOWN_{name}", os.path.join(self.consumer, "namesake.c"), "-o", program,
                     *flags, *libs], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                output = result.stdout.decode(errors="replace")
                if result.returncode != 0:
                    self.assertTrue(link_clash(output, name), output)
                    clashed.append(name)
                else:
                    check_run(program, typed, shown)
        return clashed


class PackageFilesTest(Workspace):
    def test_installed_files(self):
        found = self.installed_files()
        # One targets file per build configuration comes beside the others.
        per_config = {f for f in found if re.fullmatch(r"lib/cmake/console/consoleTargets-\w+\.cmake", f)}
        self.assertEqual(len(per_config), 1, sorted(found))
        self.assertEqual(found - per_config, INSTALLED_FILES)

    def test_changelog_begins_with_this_version(self):
        with open(os.path.join(self.prefix, "share", "doc", "console", "CHANGELOG.md")) as file:
            releases = re.findall(r"^## (\S+)", file.read(), re.M)
        self.assertEqual(releases[:1], [VERSION])

    def test_exported_targets_are_the_library_and_the_stand_in(self):
        targets = self.cmake_files()["consoleTargets.cmake"]
        # In any order: the order of the export is nothing a user sees.
        created = re.findall(r"add_library\((\S+) (\w+) IMPORTED\)", targets)
        expected = [("console::checked", "STATIC"), ("console::checked_streams", "INTERFACE"),
                    ("console::console", "STATIC"), ("console::platform", "STATIC"),
                    ("console::platform_headers", "INTERFACE"), ("console::streams", "INTERFACE")]
        if MS_ABI:
            expected += [("console::ms_abi", "STATIC"), ("console::ms_abi_checked", "STATIC"),
                         ("console::platform_ms_abi", "STATIC")]
        self.assertEqual(sorted(created), sorted(expected))
        # The stand-in comes along with the library.
        console = re.search(r"set_target_properties\(console::console PROPERTIES(.*?)\n\)",
                            targets, re.S).group(1)
        links = re.search(r'INTERFACE_LINK_LIBRARIES "([^"]*)"', console).group(1).split(";")
        self.assertIn("console::platform", links)
        self.assertIn("console::platform_headers", links)
        self.assertIn('INTERFACE_INCLUDE_DIRECTORIES "${_IMPORT_PREFIX}/include"', console)
        # On POSIX the stand-in serves pipes and files already.
        streams = re.search(r"set_target_properties\(console::streams PROPERTIES(.*?)\n\)",
                            targets, re.S).group(1)
        self.assertIn('INTERFACE_LINK_LIBRARIES "console::console"', streams)

    def test_build_helpers_stay_out_of_the_package(self):
        # The project's warning and sanitizer settings, and paths of this
        # build or its sources, are nothing a user of the package should get.
        for name, text in self.cmake_files().items():
            # A warning option is "-W" and its name; "-Wl," passes an
            # option to the linker.
            for word in ("console_warnings", "console_sanitize", "console_objects",
                         r"-W(?!l,)", "-fsanitize", SOURCE_DIR, BUILD_DIR):
                with self.subTest(file=name, word=word):
                    self.assertNotRegex(text, word if word.startswith("-W") else re.escape(word))


    def test_pkg_config_names_the_library_and_the_stand_in(self):
        self.assertEqual(self.pkg_config("--modversion"), [VERSION])
        flags = self.pkg_config("--cflags", "--libs")
        self.assertEqual(len(flags), 4, flags)
        include, libdir, *libs = flags
        self.assertEqual(libs, ["-lconsole", "-lconsole_platform"])
        # The directories are found relative to console.pc, wherever the
        # tree was installed.
        self.assertTrue(include.startswith("-I") and libdir.startswith("-L"), flags)
        self.assertEqual(os.path.realpath(include[2:]),
                         os.path.realpath(os.path.join(self.prefix, "include")))
        self.assertEqual(os.path.realpath(libdir[2:]),
                         os.path.realpath(os.path.join(self.prefix, "lib")))
        self.assertEqual(self.pkg_config("--cflags", "--libs", package="console-streams"), flags)
        # The checked library, with the same stand-in.
        checked = [include, libdir, "-lconsole_checked", "-lconsole_platform"]
        for package in ("console-checked", "console-checked-streams"):
            with self.subTest(package=package):
                self.assertEqual(self.pkg_config("--cflags", "--libs", package=package), checked)


class FindPackageTest(Workspace):
    def test_c11_and_cxx17_programs(self):
        for language in ("C", "CXX"):
            with self.subTest(language=language):
                build = self.build(f"build-{language}", f"-DCONSUMER_LANGUAGES={language}",
                                   f"-DCMAKE_PREFIX_PATH={self.prefix}")
                self.check_program(os.path.join(build, PROGRAM[language]), language)

    def test_a_c_program_beside_cxx_is_linked_as_c(self):
        # The library needs no C++ runtime: in a project that enables C++
        # as well, the C program is linked by the C compiler's driver.
        build, result = self.configure("build", f"-DCMAKE_PREFIX_PATH={self.prefix}")
        self.assertEqual(result.returncode, 0, result.stdout.decode(errors="replace"))
        commands = run([CMAKE, "--build", build, "-v", "-j", "1"])
        link = [line for line in commands.splitlines()
                if re.search(rf"\s-o\s+{PROGRAM['C']}\s", line)]
        self.assertEqual(len(link), 1, commands)
        self.assertRegex(link[0], rf"(^|&&\s+){re.escape(CC)}\s")
        self.check_program(os.path.join(build, PROGRAM["C"]), "C")

    def test_streams(self):
        build = self.build("build", "-DCONSUMER_LANGUAGES=C", "-DCONSUMER_LIBRARY=console::streams",
                           f"-DCMAKE_PREFIX_PATH={self.prefix}")
        self.check_program(os.path.join(build, PROGRAM["C"]), "C")

    def test_checked(self):
        # A correct program shows the same with the checked library.
        for library in ("console::checked", "console::checked_streams"):
            with self.subTest(library=library):
                build = self.build(f"build-{library[9:]}", "-DCONSUMER_LANGUAGES=C",
                                   f"-DCONSUMER_LIBRARY={library}",
                                   f"-DCMAKE_PREFIX_PATH={self.prefix}")
                self.check_program(os.path.join(build, PROGRAM["C"]), "C")

    def test_version_file(self):
        major, minor, _ = VERSION.split(".")
        cases = [(VERSION, True), (f"{major}.{minor}", True),
                 (f"{major}.{int(minor) + 1}", False), (f"{int(major) + 1}.0", False)]
        for asked, accepted in cases:
            with self.subTest(version=asked):
                _, result = self.configure(f"build-version-{asked}", "-DCONSUMER_LANGUAGES=C",
                                           f"-DCONSUMER_VERSION={asked}",
                                           f"-DCMAKE_PREFIX_PATH={self.prefix}")
                output = result.stdout.decode(errors="replace")
                self.assertEqual(result.returncode == 0, accepted, output)
                if not accepted:
                    self.assertIn("version", output)


class PkgConfigTest(Workspace):
    """The compiler driven directly with the flags that pkg-config gives."""

    def test_c11_and_cxx17_programs(self):
        cflags, libs = self.compiler_flags()
        for language, compiler, standard, source in (("C", CC, "-std=c11", "main.c"),
                                                      ("CXX", CXX, "-std=c++17", "main.cpp")):
            with self.subTest(language=language):
                program = os.path.join(self.root, PROGRAM[language])
                run([compiler, standard, "-Wall", "-Wextra", "-Werror", *cflags,
                     os.path.join(self.consumer, source), "-o", program, *libs])
                self.check_program(program, language)


@skips.needs(NASM, "nasm", "the NASM consumer is not built")
class NasmConsumerTest(Workspace):
    """A program in NASM alone (tests/consumer/nasm), -f elf64."""

    def test_through_find_package(self):
        build = self.build("build", f"-DCMAKE_PREFIX_PATH={self.prefix}",
                           source=os.path.join(self.consumer, "nasm"))
        self.check_program(os.path.join(build, "consumer_nasm"), None, shown=ASM_SHOWN)

    def test_through_pkg_config(self):
        # The include file is in the include directory that console.pc names.
        include = self.pkg_config("--variable=includedir")[0]
        objects = os.path.join(self.root, "consumer.o")
        program = os.path.join(self.root, "consumer_nasm")
        run([NASM, "-f", "elf64", f"-I{include}/", os.path.join(self.consumer, "nasm", "consumer.nasm"),
             "-o", objects])
        run([CC, objects, "-nostartfiles", "-Wl,--entry=ConsumerEntry", "-o", program,
             *self.pkg_config("--libs")])
        self.check_program(program, None, shown=ASM_SHOWN)


# The routes from a program written for 64-bit Windows to an object that
# console-ms-abi links on Linux: (route, the assembler's command for
# source, include folder and object, the example lucky's source).
MS_ABI_ROUTES = [
    ("nasm -f win64", lambda source, include, out: [NASM, "-f", "win64", f"-I{include}/", source,
                                                    "-o", out], "lucky.nasm"),
    ("nasm -f elf64", lambda source, include, out: [NASM, "-f", "elf64", "-dCONSOLE_MS_ABI",
                                                    f"-I{include}/", source, "-o", out],
     "lucky.nasm"),
    ("llvm-ml", lambda source, include, out: [LLVM_ML, "-m64", "-I", include, "/c", "/Fo", out,
                                              source], "lucky_masm.asm"),
]


@skips.applies(MS_ABI, "console::ms_abi, which this build has not")
class MsAbiTest(Workspace):
    """Programs written for 64-bit Windows, built on Linux against
    console::ms_abi: by the documented line with console-ms-abi.pc, and
    with console_ms_abi_program() through find_package
    (tests/consumer/ms_abi)."""

    def link(self, objects, program, entry):
        """The documented link line; returns the CompletedProcess."""
        return subprocess.run([CC, "-o", program, objects, f"-Wl,--defsym=console_entry={entry}",
                               *self.pkg_config("--libs", package="console-ms-abi")],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    def test_lucky_by_each_route_shows_on_pipes_what_the_windows_build_shows(self):
        # The same run and bytes as the Windows build's under Wine
        # (tests/windows/test_examples_under_wine.py).
        from expected import LUCKY_PIPED_ENTRIES, LUCKY_PIPED_NAME, LUCKY_PIPED_TYPED, lucky
        include = self.pkg_config("--variable=includedir", package="console-ms-abi")[0]
        for route, assemble, source in MS_ABI_ROUTES:
            with self.subTest(route=route):
                if not (LLVM_ML if route == "llvm-ml" else NASM):
                    self.skipTest(skips.missing(route.split()[0], f"the {route} route is not tried"))
                objects = os.path.join(self.root, "lucky.o")
                program = os.path.join(self.root, "lucky")
                run(assemble(os.path.join(EXAMPLES, source), include, objects))
                linked = self.link(objects, program, "LuckyEntry")
                self.assertEqual(linked.returncode, 0, linked.stdout.decode(errors="replace"))
                # GNU ld warns of an executable stack for an object with no note.
                self.assertEqual(linked.stdout, b"")
                self.check_program(program, None, LUCKY_PIPED_TYPED,
                                   lucky(LUCKY_PIPED_NAME, LUCKY_PIPED_ENTRIES), status=0)

    @skips.needs(NASM, "nasm", "the program is not built")
    def test_a_service_of_windows_other_than_the_seven_fails_to_link_naming_it(self):
        objects = os.path.join(self.root, "sleeps.o")
        source = os.path.join(self.root, "sleeps.nasm")
        with open(source, "w") as file:
            file.write("extern Sleep\nglobal Main\nsection .text\n"
                       "Main:\n sub rsp, 40\n mov ecx, 1\n call Sleep\n add rsp, 40\n ret\n")
        include = self.pkg_config("--variable=includedir", package="console-ms-abi")[0]
        for route, assemble, _ in MS_ABI_ROUTES:
            if route.startswith("nasm"):
                with self.subTest(route=route):
                    run(assemble(source, include, objects))
                    linked = self.link(objects, os.path.join(self.root, "sleeps"), "Main")
                    self.assertNotEqual(linked.returncode, 0)
                    self.assertRegex(linked.stdout.decode(errors="replace"),
                                     r"undefined reference to .Sleep'")

    def assemble_win64(self, name, text):
        """`text` assembled with nasm -f win64 into the workspace; returns
        the object's path."""
        source = os.path.join(self.root, f"{name}.nasm")
        with open(source, "w") as file:
            file.write(text)
        include = self.pkg_config("--variable=includedir", package="console-ms-abi")[0]
        objects = os.path.join(self.root, f"{name}.o")
        run([NASM, "-f", "win64", f"-I{include}/", source, "-o", objects])
        return objects

    @skips.needs(NASM, "nasm", "the program is not built")
    def test_an_entry_that_keeps_values_in_its_shadow_space_reads_a_line_on_a_terminal(self):
        # Its 32 bytes above the return address are the entry's own: here
        # four values of its own, which must not be what the start of the
        # process keeps there.
        objects = self.assemble_win64("shadow", """%include "console_nasm.inc"
default rel
section .bss
line: resb 64
section .text
global ShadowEntry
ShadowEntry:
        mov     qword [rsp + 8], 1
        mov     qword [rsp + 16], 2
        mov     qword [rsp + 24], 3
        mov     qword [rsp + 32], 4
        sub     rsp, 40
        mov     ecx, 64
        lea     rdx, [line]
        call    GetLine
        lea     rcx, [line]
        call    PutText
        call    PutNewline
        add     rsp, 40
        mov     eax, [rsp + 32]
        ret
""")
        program = os.path.join(self.root, "shadow")
        linked = self.link(objects, program, "ShadowEntry")
        self.assertEqual(linked.returncode, 0, linked.stdout.decode(errors="replace"))
        from support import Terminal
        term = Terminal([program])
        term.wait_for_flag(termios.ICANON, False)
        term.type(b"typed\r")
        self.assertEqual(term.finish(), 4, term.seen)
        # The line as the editor shows it, then as the program writes it.
        self.assertEqual(term.seen.count(b"typed"), 2, term.seen)

    @skips.needs(LLVM_ML, "llvm-ml", "the MASM program is not built")
    def test_the_dump_macros_of_the_masm_include_file(self):
        include = self.pkg_config("--variable=includedir", package="console-ms-abi")[0]
        source = os.path.join(self.root, "dumps.asm")
        with open(source, "w") as file:
            file.write("include console_masm.inc\n"
                       ".data\ntext db \"text\", 0\n.code\n"
                       "Main proc\n sub rsp, 40\n mov rbx, 1234h\n DUMP_REGISTERS\n"
                       " DUMP_MEMORY text, 5\n lea rbx, text\n mov rax, 2\n"
                       " DUMP_MEMORY [rbx], rax\n add rsp, 40\n xor eax, eax\n ret\n"
                       "Main endp\nend\n")
        objects = os.path.join(self.root, "dumps.o")
        run([LLVM_ML, "-m64", "-I", include, "/c", "/Fo", objects, source])
        program = os.path.join(self.root, "dumps")
        run([CC, "-o", program, objects, "-Wl,--defsym=console_entry=Main",
             *self.pkg_config("--libs", package="console-ms-abi-checked")])
        done = subprocess.run([program], capture_output=True, timeout=60)
        self.assertEqual((done.returncode, done.stdout), (0, b""), done.stderr)
        shown = done.stderr.decode()
        self.assertRegex(shown, r"RBX 0000000000001234")
        self.assertRegex(shown, r"Memory at [0-9A-F]{16}, 5 bytes, from Main\+0x[0-9A-F]+ "
                                r"\([0-9A-F]{16}\):\r\n  \+0000  74 65 78 74 00 +text\.\r\n")
        self.assertRegex(shown, r"Memory at [0-9A-F]{16}, 2 bytes, .*\r\n  \+0000  74 65 +te\r\n")

    @skips.needs(NASM, "nasm", "the program is not built")
    def test_links_that_would_crash_are_refused_naming_the_cause(self):
        objects = self.assemble_win64("plain", "%include \"console_nasm.inc\"\nglobal Main\n"
                                      "section .text\nMain:\n sub rsp, 40\n call PutNewline\n"
                                      " add rsp, 40\n ret\n")
        libraries = self.pkg_config("--libs", package="console-ms-abi")
        for case, link_line, named in [
                # An executable the loader may move: the program's absolute
                # addresses would be wrong.
                ("linked as PIE", [word for word in libraries if word != "-no-pie"] + ["-pie"],
                 "console_ms_abi_programs_link_with_no_pie"),
                # The System V checked library would take the calls in the
                # wrong convention.
                ("with the System V checked library",
                 self.pkg_config("--libs", package="console-checked") + libraries,
                 "console_checked_system_v_library_in_a_windows_convention_program"),
        ]:
            with self.subTest(case):
                linked = subprocess.run([CC, "-o", os.path.join(self.root, "plain"), objects,
                                         "-Wl,--defsym=console_entry=Main", *link_line],
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                self.assertNotEqual(linked.returncode, 0, case)
                self.assertIn(named, linked.stdout.decode(errors="replace"), case)

    @skips.needs(NASM, "nasm", "the program is not built")
    def test_programs_of_console_ms_abi_program_through_find_package(self):
        build = self.build("build", f"-DCMAKE_PREFIX_PATH={self.prefix}",
                           source=os.path.join(self.consumer, "ms_abi"))
        # Each of the fifteen operations keeps what the Microsoft x64
        # convention keeps for its caller: the program checks that itself.
        # And with the checked library, installed as console::ms_abi_checked.
        for program in ("registers", "registers_checked"):
            self.check_program(os.path.join(build, program), None, b"line\n-42\n",
                               b"text \r\n-5AB89ABCDEF0123456789ABCDEF\r\n"
                               b"all kept: line +4 +0 +1 -42\r\n", status=0)
        # A return from the entry ends the process with EAX as its status.
        self.check_program(os.path.join(build, "returns"), None, b"", b"returning\r\n", status=3)


class TemplateTest(Workspace):
    """The starter project as installed, copied out and built in both
    configurations (Workspace.build_template)."""

    @skips.needs(NASM, "nasm", "the program is not built")
    def test_nasm_linux(self):
        for build_type in TEMPLATE_LIBRARY:
            with self.subTest(build_type=build_type):
                build = self.build_template("nasm-linux", build_type,
                                            f"-DCMAKE_PREFIX_PATH={self.prefix}")
                self.check_program(os.path.join(build, "hello"), None, TEMPLATE_TYPED,
                                   TEMPLATE_SHOWN, status=0)


class SubdirectoryTest(Workspace):
    def test_library_built_as_part_of_the_consumer(self):
        build = self.build("build", "-DCONSUMER_USES=subdirectory",
                           f"-DCONSOLE_SOURCE_DIR={SOURCE_DIR}")
        for language in ("C", "CXX"):
            with self.subTest(language=language):
                self.check_program(os.path.join(build, PROGRAM[language]), language)
        # A project that is not the top level defines no program (neither
        # Project nor an example, test, benchmark or fuzz target), and all
        # its names are its own; its part of the default build is the
        # library and the stand-in; it installs nothing.
        with open(os.path.join(build, "console-targets.txt")) as file:
            targets = dict(line.split() for line in file)
        self.assertIn("console", targets)
        self.assertEqual([t for t, kind in targets.items() if kind == "EXECUTABLE"], [])
        self.assertEqual([t for t in targets if not t.startswith("console")], [])
        built = set()
        for folder, folders, names in os.walk(os.path.join(build, "console")):
            folders[:] = [f for f in folders if f != "CMakeFiles"]
            for name in names:
                path = os.path.join(folder, name)
                if name.endswith(".a") or os.access(path, os.X_OK):
                    built.add(os.path.relpath(path, os.path.join(build, "console")))
        self.assertEqual(built, {"library/libconsole.a", "platform/libconsole_platform.a"})
        self.assertFalse(os.path.exists(os.path.join(build, "console", "console.pc")))


class NamesakeTest(Workspace):
    def test_a_namesake_in_the_program_never_replaces_the_library_s_own(self):
        def check_run(program, typed, shown):
            self.check_program(program, None, typed, shown, status=0)

        clashed = self.check_namesakes(CC, check_run)
        # The library's calls between operations go through names of its
        # own; which files it pulls in decides between the two outcomes.
        self.assertEqual(clashed, ["GetLine", "TextLength", "PutHexSized", "NextRandom"])


class LeanBuildTest(Workspace):
    """The library built as the README says to install it: tests and
    benchmarks off (the release preset), with GoogleTest, Google Benchmark
    and Python out of reach. It configures, builds and installs, and the
    consumer builds against what it installed."""

    def install(self):
        build = os.path.join(self.root, "lean")
        args = [CMAKE, "--preset", "release", "-B", build,
                f"-DCMAKE_C_COMPILER={CC}", f"-DCMAKE_CXX_COMPILER={CXX}",
                *(f"-DCMAKE_DISABLE_FIND_PACKAGE_{name}=ON"
                  for name in ("GTest", "benchmark", "Python3"))]
        if MAKE_PROGRAM:
            args.append(f"-DCMAKE_MAKE_PROGRAM={MAKE_PROGRAM}")
        run(args, cwd=SOURCE_DIR)
        run([CMAKE, "--build", build, "-j", "2"])
        run([CMAKE, "--install", build, "--prefix", self.prefix])

    def test_installs_the_package_and_a_consumer_builds_against_it(self):
        found = self.installed_files()
        per_config = {f for f in found if re.fullmatch(r"lib/cmake/console/consoleTargets-\w+\.cmake", f)}
        self.assertEqual(found - per_config, INSTALLED_FILES)
        build = self.build("build", "-DCONSUMER_LANGUAGES=C", f"-DCMAKE_PREFIX_PATH={self.prefix}")
        self.check_program(os.path.join(build, PROGRAM["C"]), "C")


if __name__ == "__main__":
    unittest.main()
