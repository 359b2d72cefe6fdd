"""The release archive of this build as a user downloads it: CPack packs the
build's install tree (as scripts/package.sh does for its Release builds),
the archive is unpacked into a temporary folder, and projects are built
against the unpacked tree and run: natively for the Linux archive, under
Wine (on its console, and on pipes with the stream services) for the
Windows ones.

The projects are those of tests/consumer and every starter project the
archive brings under share/console/templates/. A starter project is
configured with no build type (a Debug build, the checked library) and in
Release (the plain one); each program it builds, given a name, greets it,
ends with status 0 and writes nothing on standard error."""
import hashlib
import os
import re
import shlex
import shutil
import subprocess
import tarfile
import tempfile
import unittest
import zipfile

import skips

from test_package import (ASM_SHOWN, CC, CMAKE, CONSUMER_SOURCE, EXIT_STATUS, GENERATOR,
                          LLVM_ML, MAKE_PROGRAM, NASM, PKG_CONFIG, PROGRAM, SHOWN,
                          TEMPLATE_LIBRARY, TEMPLATE_SHOWN, TEMPLATE_TYPED, TOOLCHAIN_FILE, TYPED,
                          VERSION, linked_libraries, run)

BUILD_DIR = os.environ.get("BUILD_DIR", "")
CPACK = os.environ.get("CPACK", "cpack")
# linux, mingw or msvc: the archive this build packs.
KIND = os.environ.get("ARCHIVE_KIND", "linux")
ARCHIVE_NAME = {
    "linux": f"console-{VERSION}-linux-x86_64.tar.gz",
    "mingw": f"console-{VERSION}-windows-x86_64-mingw.zip",
    "msvc": f"console-{VERSION}-windows-x86_64-msvc.zip",
}[KIND]
TOP = re.sub(r"\.(tar\.gz|zip)$", "", ARCHIVE_NAME)

# The projects of tests/consumer, per archive: (project, folder under
# tests/consumer, how it is built, CMake definitions, program, how it runs,
# what it shows for TYPED). "native" runs on pipes; "console" runs under
# Wine on its console; "pipes" under Wine on pipes.
C_AND_CXX = ("-DCONSUMER_LANGUAGES=C;CXX",)
STREAMS = ("-DCONSUMER_LANGUAGES=C", "-DCONSUMER_LIBRARY=console::streams")
ROWS = {
    "linux": [
        ("C", "", "find_package", C_AND_CXX, PROGRAM["C"], "native", SHOWN["C"]),
        ("C++", "", "find_package", C_AND_CXX, PROGRAM["CXX"], "native", SHOWN["CXX"]),
        ("C", "", "pkg-config", (), PROGRAM["C"], "native", SHOWN["C"]),
        ("NASM", "nasm", "find_package", (), "consumer_nasm", "native", ASM_SHOWN),
        ("NASM", "nasm", "pkg-config", (), "consumer_nasm", "native", ASM_SHOWN),
    ],
    "mingw": [
        ("C", "", "find_package", C_AND_CXX, PROGRAM["C"], "console", None),
        ("C++", "", "find_package", C_AND_CXX, PROGRAM["CXX"], "console", None),
        ("C, streams", "", "find_package", STREAMS, PROGRAM["C"], "pipes", SHOWN["C"]),
        ("NASM", "nasm", "find_package", (), "consumer_nasm", "console", None),
    ],
    "msvc": [
        ("C", "", "find_package", C_AND_CXX, PROGRAM["C"], "console", None),
        ("C++", "", "find_package", C_AND_CXX, PROGRAM["CXX"], "console", None),
        ("C, streams", "", "find_package", STREAMS, PROGRAM["C"], "pipes", SHOWN["C"]),
        ("MASM", "masm", "find_package", (), "consumer_masm", "console", None),
    ],
}[KIND]
WINDOWS = KIND != "linux"

if WINDOWS:
    from test_package_under_wine import ASM_SHOWN_ON_CONSOLE
    from test_package_under_wine import SHOWN as SHOWN_ON_CONSOLE
    from wine import Pane, keep_wine_server, render, run_on_pipes

    CONSOLE_SHOWN = {PROGRAM["C"]: SHOWN_ON_CONSOLE["C"], PROGRAM["CXX"]: SHOWN_ON_CONSOLE["CXX"],
                     "consumer_nasm": ASM_SHOWN_ON_CONSOLE, "consumer_masm": ASM_SHOWN_ON_CONSOLE}


def unpack(archive, folder):
    if archive.endswith(".zip"):
        with zipfile.ZipFile(archive) as packed:
            packed.extractall(folder)
    else:
        with tarfile.open(archive) as packed:
            packed.extractall(folder)


def setUpModule():
    """Packs this build once, into a temporary folder, and unpacks the
    archive there; the tests share the unpacked tree."""
    global ROOT, ARCHIVE, TREE
    ROOT = tempfile.mkdtemp(prefix="console-archive-")
    run([CPACK, "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"),
         "-B", os.path.join(ROOT, "cpack")])
    ARCHIVE = os.path.join(ROOT, "cpack", ARCHIVE_NAME)
    unpack(ARCHIVE, os.path.join(ROOT, "unpacked"))
    # Moved, as a user would put the download anywhere: nothing may name
    # the folder CPack packed it in.
    TREE = os.path.join(ROOT, "elsewhere", TOP)
    shutil.move(os.path.join(ROOT, "unpacked", TOP), TREE)


def tearDownModule():
    shutil.rmtree(ROOT, ignore_errors=True)


def templates():
    folder = os.path.join(TREE, "share", "console", "templates")
    if not os.path.isdir(folder):
        return []
    return sorted(name for name in os.listdir(folder)
                  if os.path.isfile(os.path.join(folder, name, "CMakeLists.txt")))


class ArchiveTest(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="work-", dir=ROOT)
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)

    def toolchain_file(self):
        """The toolchain file a Windows consumer configures with: the one
        the archive brings, else this build's."""
        if not WINDOWS:
            return ""
        brought = os.path.join(TREE, "share", "console", os.path.basename(TOOLCHAIN_FILE))
        return brought if os.path.exists(brought) else TOOLCHAIN_FILE

    def cmake_build(self, source, name, *definitions, config="Release"):
        """Configures and builds `source` in the build type `config` (None:
        none given); returns the build folder and the build's commands."""
        build = os.path.join(self.work, name)
        if os.path.isdir(build):  # another row's programs, built already
            return build, ""
        args = [CMAKE, "-S", source, "-B", build, "-G", GENERATOR, *definitions]
        if config:
            args.append(f"-DCMAKE_BUILD_TYPE={config}")
        if WINDOWS:
            # The toolchain confines package searches to its own tree, so
            # the package is named by its folder.
            args += [f"-DCMAKE_TOOLCHAIN_FILE={self.toolchain_file()}",
                     f"-Dconsole_DIR={TREE}/lib/cmake/console"]
        else:
            args += [f"-DCMAKE_PREFIX_PATH={TREE}", f"-DCMAKE_C_COMPILER={CC}"]
        if MAKE_PROGRAM:
            args.append(f"-DCMAKE_MAKE_PROGRAM={MAKE_PROGRAM}")
        run(args)
        return build, run([CMAKE, "--build", build, "-v", "-j", "2"])

    def pkg_config_build(self, folder, program):
        """The command lines of the guides, with PKG_CONFIG_PATH naming the
        unpacked tree's pkg-config folder."""
        env = dict(os.environ, PKG_CONFIG_PATH=os.path.join(TREE, "lib", "pkgconfig"))
        env.pop("PKG_CONFIG_LIBDIR", None)

        def pkg_config(*args):
            return shlex.split(run([PKG_CONFIG, *args, "console"], env=env))

        path = os.path.join(self.work, program)
        source = os.path.join(CONSUMER_SOURCE, folder)
        if folder == "nasm":
            objects = path + ".o"
            run([NASM, "-f", "elf64", f"-I{pkg_config('--variable=includedir')[0]}/",
                 os.path.join(source, "consumer.nasm"), "-o", objects])
            run([CC, objects, "-nostartfiles", "-Wl,--entry=ConsumerEntry", "-o", path,
                 *pkg_config("--libs")])
        else:
            version = pkg_config("--modversion")[0]
            run([CC, "-std=c11", *pkg_config("--cflags"),
                 f'-DCONSUMER_PACKAGE_VERSION="{version}"', os.path.join(source, "main.c"),
                 "-o", path, *pkg_config("--libs")])
        return path

    def run_program(self, path, how, prompt=None, typed=TYPED):
        """Runs a program and types `typed` (on a console, once `prompt`
        ends the screen, if given); returns (status, what it showed, its
        errors or None where they cannot be told apart)."""
        if how == "native":
            result = subprocess.run([path], input=typed, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, timeout=60)
            return result.returncode, result.stdout, result.stderr
        if how == "pipes":
            keep_wine_server()
            status, out = run_on_pipes([path], typed)
            return status, out, None
        with Pane(path, []) as pane:
            # With no prompt to wait for, the line is typed at once: the
            # console keeps it for a program that reads, and one that does
            # not may have ended before Wine took over the terminal.
            if prompt:
                pane.wait_until_console_ready()
                pane.wait_for(lambda rows: rows[-1:] == [prompt], "the prompt")
            pane.type_line(typed.decode().rstrip("\n"))
            rows, status = pane.wait_for_exit()
        return status, rows, None

    def test_archive_name_top_folder_and_checksum(self):
        with open(ARCHIVE + ".sha256") as file:
            digest = file.read().split()[0]
        with open(ARCHIVE, "rb") as file:
            self.assertEqual(hashlib.sha256(file.read()).hexdigest(), digest)
        self.assertEqual(os.listdir(os.path.join(ROOT, "unpacked")), [])
        expected = ["include/console.h", "include/console_call.h", "include/console_nasm.inc",
                    "include/console_masm.inc",
                    "lib/cmake/console/consoleConfig.cmake", "share/doc/console/LICENSE",
                    "share/doc/console/CHANGELOG.md", "share/doc/console/README.md",
                    "share/doc/console/docs/assembly.md"]
        if KIND == "msvc":
            # What a consumer needs where there is no Windows SDK.
            expected += ["share/console/clang-cl-x86_64.cmake", "share/console/no-sdk/windows.h",
                         "share/console/no-sdk/kernel32.lib"]
        for path in expected:
            with self.subTest(path=path):
                self.assertTrue(os.path.isfile(os.path.join(TREE, path)))

    def test_consumer_projects(self):
        for project, folder, way, definitions, program, how, shown in ROWS:
            with self.subTest(project=project, way=way, runs=how):
                if folder == "nasm" and not NASM:
                    self.skipTest(skips.missing("nasm", "the NASM consumer is not built"))
                if way == "pkg-config":
                    path = self.pkg_config_build(folder, program)
                else:
                    build, _ = self.cmake_build(os.path.join(CONSUMER_SOURCE, folder),
                                                f"{folder or 'c'}-{way}-{how}", *definitions)
                    path = os.path.join(build, program + (".exe" if WINDOWS else ""))
                status, out, err = self.run_program(path, how, prompt="number?")
                if how == "console":
                    self.assertEqual(out, render(CONSOLE_SHOWN[program]))
                else:
                    self.assertEqual(out, shown)
                self.assertIn(err, (b"", None))
                self.assertEqual(status, EXIT_STATUS)

    def test_starter_projects(self):
        # With no build type given, a starter builds in Debug.
        for name in templates():
            for config, built_as in ((None, "Debug"), ("Release", "Release")):
                with self.subTest(template=name, config=config):
                    assembler = ("llvm-ml", LLVM_ML) if name == "masm" else ("nasm", NASM)
                    if not assembler[1]:
                        self.skipTest(skips.missing(assembler[0],
                                                    f"the starter {name} is not built"))
                    source = os.path.join(TREE, "share", "console", "templates", name)
                    build, commands = self.cmake_build(source, f"template-{name}-{config}",
                                                       config=config)
                    # The link line names the library of that build type only.
                    self.assertEqual(linked_libraries(commands), {TEMPLATE_LIBRARY[built_as]},
                                     commands)
                    programs = [os.path.join(build, entry) for entry in os.listdir(build)
                                if (entry.endswith(".exe") if WINDOWS else
                                    os.access(os.path.join(build, entry), os.X_OK) and
                                    os.path.isfile(os.path.join(build, entry)))]
                    self.assertTrue(programs, f"{name} built no program in {build}")
                    # Each asks for a name and greets it (test_package.py).
                    typed_name = TEMPLATE_TYPED.decode().rstrip("\n")
                    for path in programs:
                        if WINDOWS:
                            status, out, err = self.run_program(path, "console", "Your name?",
                                                                TEMPLATE_TYPED)
                            shown = render(TEMPLATE_SHOWN.replace(b"? ", f"? {typed_name}\r\n".encode()))
                        else:
                            status, out, err = self.run_program(path, "native",
                                                                typed=TEMPLATE_TYPED)
                            shown = TEMPLATE_SHOWN
                        self.assertEqual(out, shown, path)
                        self.assertIn(err, (b"", None), path)
                        self.assertEqual(status, 0, path)

    @skips.applies(KIND == "linux", "console-run, which only the Linux archive brings")
    def test_console_run_finds_its_library_from_a_fresh_folder(self):
        if not NASM:
            self.skipTest(skips.missing("nasm", "console-run is not tried"))
        source = os.path.join(TREE, "share", "console", "templates", "nasm-linux", "hello.nasm")
        shutil.copy(source, self.work)
        result = subprocess.run([os.path.join(TREE, "bin", "console-run"), "--entry", "Start",
                                 "hello.nasm"], input=TEMPLATE_TYPED, capture_output=True,
                                cwd=self.work, timeout=120)
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (0, TEMPLATE_SHOWN, b""))


if __name__ == "__main__":
    unittest.main()
