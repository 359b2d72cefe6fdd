"""A Windows zip as a learner meets it: README.txt in its top folder, a
build.bat beside each starter and, in the msvc zip, a Visual Studio
project. On Linux, with stand-ins for the Windows tools (llvm-ml for
ml64, lld-link for link, the mingw-w64 gcc for gcc, nasm for nasm):

- each build.bat runs under Wine's cmd, its tools being the stand-ins
  (stand_in_tools.py), with no argument (Debug, the checked library) and
  with `release` (the plain one); the Debug program runs on a console, and
  a program with its stack off prints the checked library's line that
  README.txt and the starter's README.md quote;
- the Visual Studio project's settings are read against the facts (the
  starter's entry, the libraries per configuration, the folders of the
  unpacked zip), and its Debug configuration is built as it describes and
  run.

The archive is packed and unpacked once, as test_archives does, into a
folder whose name has a space."""
import os
import re
import shutil
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import skips
import stand_in_tools
import test_archives
from test_archives import tearDownModule  # noqa: F401 (the unpacked zip goes)
from test_package import (CC, LLVM_ML, NASM, TEMPLATE_LIBRARY, TEMPLATE_SHOWN, TEMPLATE_TYPED,
                          linked_libraries, run)
from wine import Pane, render, run_wine, windows_path

LINKER = os.environ.get("LINKER", "")
KIND = test_archives.KIND
# The starters each zip brings, with the source file that names the entry
# and the tools its build.bat calls.
STARTERS = {
    "msvc": {"masm": ("hello.asm", ("ml64", "link")),
             "nasm-windows": ("hello.nasm", ("nasm", "link"))},
    "mingw": {"nasm-windows": ("hello.nasm", ("nasm", "gcc"))},
}[KIND]
# The host tools that stand in for the Windows ones: (the tool, its command).
STAND_INS = {"ml64": ("llvm-ml", [LLVM_ML, "-m64"]), "link": ("lld-link", [LINKER]),
             "nasm": ("nasm", [NASM]), "gcc": ("gcc", [CC])}
MSBUILD = "{http://schemas.microsoft.com/developer/msbuild/2003}"


def setUpModule():
    """Packs and unpacks the zip as test_archives does, and copies the
    unpacked folder where a learner's download may well be: under a folder
    whose name has a space."""
    global TREE
    test_archives.setUpModule()
    TREE = os.path.join(test_archives.ROOT, "my downloads", test_archives.TOP)
    shutil.copytree(test_archives.TREE, TREE)


def starter_folder(name):
    return os.path.join(TREE, "share", "console", "templates", name)


def entry_of(source):
    """The procedure a starter's source begins at: `NAME proc` (MASM) or
    `global NAME` (NASM)."""
    with open(source) as file:
        text = file.read()
    found = re.findall(r"^(\w+)\s+proc\b", text, re.M | re.I) or re.findall(r"^global\s+(\w+)",
                                                                           text, re.M)
    assert len(found) == 1, f"{source}: {found}"
    return found[0]


def library_file(config):
    """The file of the library a configuration links, in this zip."""
    name = TEMPLATE_LIBRARY[config]
    return f"{name}.lib" if KIND == "msvc" else f"lib{name}.a"


def greets(test, program):
    """Runs a starter's program on a console under Wine and checks that it
    asks for a name and greets it."""
    name = TEMPLATE_TYPED.decode().rstrip("\n")
    with Pane(program, []) as pane:
        pane.wait_until_console_ready()
        pane.wait_for(lambda rows: rows[-1:] == ["Your name?"], "the prompt")
        pane.type_line(name)
        rows, status = pane.wait_for_exit()
    test.assertEqual(rows, render(TEMPLATE_SHOWN.replace(b"? ", f"? {name}\r\n".encode())),
                     program)
    test.assertEqual(status, 0, program)


def wording(line):
    """A line of the checked library with the run's own values (RSP, the
    addresses) left out."""
    return re.sub(r"\b[0-9A-F]{16}\b|\b0x[0-9a-f]+\b", "<value>", line)


def missing_tool(tools):
    """The skip reason when a stand-in of `tools` is not on this machine."""
    for name in tools:
        tool, command = STAND_INS[name]
        if not command[0]:
            return skips.missing(tool, f"{name} has no stand-in")
    return None


class ZipContentsTest(unittest.TestCase):
    def test_top_folder_read_me_and_each_starter_s_build_bat(self):
        with open(os.path.join(TREE, "README.txt"), "rb") as file:
            data = file.read()
        self.assertNotRegex(data, rb"[^\r]\n", "README.txt has LF line ends")
        text = data.decode()
        self.assertIn(f"certutil -hashfile {test_archives.ARCHIVE_NAME} SHA256", text)
        # The lines by hand name the zip's folders, the starters' entry and
        # the Debug configuration's library.
        top = f"C:\\{test_archives.TOP}"
        self.assertIn(f"-I {top}\\include ", text)
        link = re.findall(r"^\s*((?:link|gcc) .*)$", text, re.M)
        self.assertEqual(len(link), 1, link)
        self.assertIn(f"{top}\\lib", link[0])
        self.assertEqual(linked_libraries(link[0]), {TEMPLATE_LIBRARY["Debug"]})
        templates = os.path.join(TREE, "share", "console", "templates")
        self.assertEqual(sorted(os.listdir(templates)), sorted(STARTERS))
        for name, (source, _) in STARTERS.items():
            with self.subTest(starter=name):
                entry = entry_of(os.path.join(starter_folder(name), source))
                self.assertRegex(link[0], rf"(/ENTRY:|--entry,){entry}\b")
                with open(os.path.join(starter_folder(name), "build.bat"), "rb") as file:
                    batch = file.read()
                self.assertNotRegex(batch, rb"[^\r]\n", "build.bat has LF line ends")
                self.assertRegex(batch.decode(), rf"(/ENTRY:|--entry,){entry}\b")


@skips.needs(stand_in_tools.MINGW_GCC, "x86_64-w64-mingw32-gcc", "the stand-in tools are not built")
class BuildBatTest(unittest.TestCase):
    """Each starter's build.bat, run by Wine's cmd with the stand-in tools."""

    @classmethod
    def setUpClass(cls):
        cls.stand_in = os.path.join(test_archives.ROOT, "stand_in_tool.exe")
        stand_in_tools.build_stand_in(cls.stand_in)

    def build_bat(self, folder, *args, commands=None):
        """Runs the build.bat of the starter in `folder` with `args`, its
        tools standing in as `commands` says (by default STAND_INS);
        returns (status, what it printed, the calls of the tools, the
        program's path)."""
        for output in ("hello.obj", "hello.exe"):
            if os.path.exists(os.path.join(folder, output)):
                os.remove(os.path.join(folder, output))
        if commands is None:
            commands = {name: command for name, (_, command) in STAND_INS.items()}
            if KIND == "msvc":
                # The Developer Command Prompt's LIB names the SDK's folder
                # of kernel32.lib: here the zip's stand-in for it.
                no_sdk = os.path.join(TREE, "share", "console", "no-sdk")
                commands["link"] = [LINKER, f"/LIBPATH:{no_sdk}"]
        tools = tempfile.mkdtemp(prefix="tools-", dir=test_archives.ROOT)
        self.addCleanup(shutil.rmtree, tools, ignore_errors=True)
        os.environ["WINEPATH"] = windows_path(tools)
        try:
            with stand_in_tools.StandInTools(tools, self.stand_in, commands) as served:
                status, out, err = run_wine(["cmd", "/c",
                                             windows_path(os.path.join(folder, "build.bat")),
                                             *args])
        finally:
            del os.environ["WINEPATH"]
        return (status, (out + err).decode(errors="replace"), served.calls,
                os.path.join(folder, "hello.exe"))

    def test_debug_by_default_release_on_request(self):
        for starter, (_, tools) in STARTERS.items():
            reason = missing_tool(tools)
            for args, config in (((), "Debug"), (("release",), "Release")):
                with self.subTest(starter=starter, args=args):
                    if reason:
                        self.skipTest(reason)
                    status, shown, calls, program = self.build_bat(starter_folder(starter), *args)
                    self.assertEqual([call[0] for call in calls], list(tools), shown)
                    self.assertEqual(linked_libraries(" ".join(calls[-1])),
                                     {TEMPLATE_LIBRARY[config]}, calls)
                    self.assertEqual(status, 0, shown)
                    self.assertTrue(os.path.isfile(program), shown)
                    if config == "Debug":
                        greets(self, program)

    def test_a_failing_tool_or_an_unknown_configuration_stops_it(self):
        starter, (_, tools) = next(iter(STARTERS.items()))
        failing = {name: ["false"] for name in tools}
        for args, status, called, said in (((), 1, tools[:1], None),
                                           (("relase",), 2, (), "no configuration named relase")):
            with self.subTest(args=args):
                shown_status, shown, calls, program = self.build_bat(starter_folder(starter),
                                                                     *args, commands=failing)
                self.assertEqual([call[0] for call in calls], list(called), shown)
                self.assertEqual(shown_status, status, shown)
                self.assertFalse(os.path.exists(program))
                if said:
                    self.assertIn(said, shown)

    def test_the_checked_library_s_line_is_the_one_documented(self):
        # The starter with its stack 8 bytes off, built beside it (so that
        # build.bat finds the library where it does for the starter).
        starter, (source, tools) = next(iter(STARTERS.items()))
        reason = missing_tool(tools)
        if reason:
            self.skipTest(reason)
        folder = starter_folder(starter) + "-stack-off"
        shutil.copytree(starter_folder(starter), folder)
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        with open(os.path.join(folder, source)) as file:
            text, changed = re.subn(r"(sub\s+rsp,\s*)40\b", r"\g<1>32", file.read(), count=1)
        self.assertEqual(changed, 1)
        with open(os.path.join(folder, source), "w") as file:
            file.write(text)
        status, shown, _, program = self.build_bat(folder)
        self.assertEqual(status, 0, shown)
        with Pane(program, []) as pane:
            rows, status = pane.wait_for_exit()
        self.assertEqual(status, 64, rows)
        # Wine breaks a line longer than the console is wide into rows.
        line = "".join(rows)
        for document in (os.path.join(TREE, "README.txt"),
                         os.path.join(starter_folder(starter), "README.md")):
            with self.subTest(document=document), open(document) as file:
                quoted = re.findall(r"^\s*(PutText: the stack .*\S)\s*$", file.read(), re.M)
                self.assertEqual([wording(q) for q in quoted], [wording(line)])


@skips.applies(KIND == "msvc", "the Visual Studio project, which only the msvc zip brings")
class VisualStudioProjectTest(unittest.TestCase):
    def setUp(self):
        self.folder = starter_folder("masm")
        self.project = ElementTree.parse(os.path.join(self.folder, "hello.vcxproj")).getroot()

    def expand(self, value):
        """A value with its MSBuild properties replaced: the project's own
        global ones and MSBuildThisFileDirectory."""
        properties = {"MSBuildThisFileDirectory": self.folder + os.sep}
        for group in self.project.iter(MSBUILD + "PropertyGroup"):
            if group.get("Label") == "Globals":
                properties.update({child.tag[len(MSBUILD):]: child.text for child in group})
        for _ in range(5):
            value = re.sub(r"\$\((\w+)\)", lambda match: properties[match.group(1)], value)
        return value.replace("\\", "/")

    def settings(self, config):
        """{tool: {setting: value}} of the ItemDefinitionGroup of `config`|x64."""
        for group in self.project.iter(MSBUILD + "ItemDefinitionGroup"):
            if group.get("Condition") == f"'$(Configuration)|$(Platform)'=='{config}|x64'":
                return {tool.tag[len(MSBUILD):]: {setting.tag[len(MSBUILD):]: setting.text
                                                   for setting in tool} for tool in group}
        raise AssertionError(f"no settings for {config}|x64")

    def test_settings_are_the_starter_s(self):
        configurations = [item.get("Include")
                          for item in self.project.iter(MSBUILD + "ProjectConfiguration")]
        self.assertEqual(configurations, [f"{config}|x64" for config in TEMPLATE_LIBRARY])
        imports = [element.get("Project") for element in self.project.iter(MSBUILD + "Import")]
        for customization in ("masm.props", "masm.targets"):
            self.assertIn(f"$(VCTargetsPath)\\BuildCustomizations\\{customization}", imports)
        sources = [item.get("Include") for item in self.project.iter(MSBUILD + "MASM")
                   if item.get("Include")]
        self.assertEqual(sources, ["hello.asm"])
        entry = entry_of(os.path.join(self.folder, "hello.asm"))
        for config in TEMPLATE_LIBRARY:
            with self.subTest(config=config):
                settings = self.settings(config)
                link = settings["Link"]
                self.assertEqual(link["AdditionalDependencies"],
                                 f"{library_file(config)};kernel32.lib")
                self.assertEqual(link["EntryPointSymbol"], entry)
                self.assertEqual(link["SubSystem"], "Console")
                self.assertEqual(link["IgnoreAllDefaultLibraries"], "true")
                # The folders, relative to the project, are the unpacked zip's.
                include = self.expand(settings["MASM"]["IncludePaths"])
                self.assertTrue(os.path.samefile(include,
                                                 os.path.join(TREE, "include")))
                self.assertTrue(os.path.isfile(os.path.join(include, "console_masm.inc")))
                libraries = self.expand(link["AdditionalLibraryDirectories"])
                self.assertTrue(os.path.isfile(os.path.join(libraries, library_file(config))))

    def test_debug_built_as_the_project_describes_greets(self):
        if not LLVM_ML:
            self.skipTest(skips.missing("llvm-ml", "the project's program is not built"))
        settings = self.settings("Debug")
        link = settings["Link"]
        work = tempfile.mkdtemp(prefix="vcxproj-", dir=test_archives.ROOT)
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        objects = os.path.join(work, "hello.obj")
        program = os.path.join(work, "hello.exe")
        run([LLVM_ML, "-m64", "-I", self.expand(settings["MASM"]["IncludePaths"]), "/c",
             "/Fo", objects, os.path.join(self.folder, "hello.asm")])
        no_sdk = os.path.join(TREE, "share", "console", "no-sdk")
        run([LINKER, f"/ENTRY:{link['EntryPointSymbol']}",
             f"/SUBSYSTEM:{link['SubSystem'].upper()}",
             *(["/NODEFAULTLIB"] if link["IgnoreAllDefaultLibraries"] == "true" else []),
             f"/LIBPATH:{self.expand(link['AdditionalLibraryDirectories'])}",
             f"/LIBPATH:{no_sdk}", objects, *link["AdditionalDependencies"].split(";"),
             f"/OUT:{program}"])
        greets(self, program)


if __name__ == "__main__":
    unittest.main()
