"""Building one source file in assembly into a program that runs on Linux:
the tools it takes, the assembler's and the linker's lines, and the
libraries, read from the installed tree's pkg-config files.

    .nasm   NASM: -f elf64, the System V convention; with windows=True
            -f win64, the Microsoft x64 convention (console-ms-abi)
    .asm    MASM through LLVM's llvm-ml: the Microsoft x64 convention

Either way the program's entry is a procedure, entered as a call enters
one, and a return from it ends the program with its result as the
status."""
import os
import re
import shutil
import subprocess

import console_masm

# The Debian package that brings each tool console-run runs.
PACKAGES = {
    "nasm": "nasm",
    "llvm-ml": "llvm-14 (or a later llvm-NN)",
    "cc": "gcc",
    "gdb": "gdb",
}

# The pkg-config file of each library, by (Windows convention, checked).
LIBRARIES = {
    (False, True): "console-checked",
    (False, False): "console",
    (True, True): "console-ms-abi-checked",
    (True, False): "console-ms-abi",
}

SOURCE_KINDS = {".nasm": "nasm", ".asm": "masm"}


class BuildError(Exception):
    """A build that did not end in a program: `output` is what the tool
    printed, as it printed it."""

    def __init__(self, message, output=""):
        super().__init__(message)
        self.output = output


class ToolMissing(BuildError):
    def __init__(self, tool):
        super().__init__(f"{tool} was not found on the PATH; "
                         f"it comes with the package {PACKAGES[tool]}")


def prepare_masm_source(path, assembler, work):
    """The MASM source to give `assembler` for `path`, written in the
    folder `work` with what llvm-ml lacks of ml64 translated (its messages
    still name `path` and its lines), and the entry its `END name` names
    (None without one)."""
    try:
        with open(path, encoding="utf-8", errors="surrogateescape") as file:
            text = file.read()
    except OSError as error:
        raise BuildError(f"{path}: {error.strerror}")
    version = console_masm.llvm_ml_version(assembler)
    try:
        text, entry = console_masm.translate(
            text, path, readonly_const=version is None or version >= console_masm.READONLY_SINCE)
    except console_masm.MasmError as error:
        raise BuildError("assembling failed", f"{path}({error.line}): error: {error.message}\n")
    prepared = os.path.join(work, "program.asm")
    with open(prepared, "w", encoding="utf-8", errors="surrogateescape") as file:
        file.write(text)
    return prepared, entry


def tool(name):
    """The path of `name` (cc, nasm, gdb) on the PATH, or ToolMissing."""
    found = shutil.which(name)
    if not found:
        raise ToolMissing(name)
    return found


def pc_libs(pkgconfig_dir, package):
    """The Libs of `package`.pc in `pkgconfig_dir`, its variables expanded
    as pkg-config expands them (${pcfiledir} is that folder)."""
    path = os.path.join(pkgconfig_dir, f"{package}.pc")
    try:
        with open(path) as file:
            text = file.read()
    except OSError:
        raise BuildError(f"{path} is missing: this tree has no {package} library")
    variables = {"pcfiledir": pkgconfig_dir}

    def expand(value):
        return re.sub(r"\$\{(\w+)\}", lambda m: variables.get(m.group(1), ""), value)

    libs = ""
    for line in text.splitlines():
        if match := re.fullmatch(r"(\w+)=(.*)", line):
            variables[match.group(1)] = expand(match.group(2))
        elif line.startswith("Libs:"):
            libs = expand(line[len("Libs:"):])
    return libs.split()


def kind_of(source):
    """nasm or masm, by the source's extension."""
    kind = SOURCE_KINDS.get(os.path.splitext(source)[1].lower())
    if kind is None:
        raise BuildError(f"{source}: console-run builds .nasm (NASM) and .asm (MASM) sources")
    return kind


def _run(command, what):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        raise BuildError(f"{what} failed", done.stdout.decode(errors="replace"))
    return done.stdout.decode(errors="replace")


def assemble(layout, source, windows, work):
    """The object file of `source`, with debug information where the
    format carries it to gdb on Linux; whether the program is of the
    Windows convention. The assembler's messages name the source as it was
    given, with its line."""
    kind = kind_of(source)
    objects = os.path.join(work, "program.o")
    include = layout.include.rstrip("/") + "/"
    if kind == "masm":
        assembler = console_masm.find_llvm_ml()
        if assembler is None:
            raise ToolMissing("llvm-ml")
        prepared, entry = prepare_masm_source(source, assembler, work)
        _run([assembler, "-m64", "-I", layout.include, "/c", "/Fo", objects, prepared],
             "assembling")
        return objects, True, entry
    nasm = tool("nasm")
    if windows:
        command = [nasm, "-f", "win64", f"-I{include}", source, "-o", objects]
    else:
        command = [nasm, "-f", "elf64", "-g", "-F", "dwarf", f"-I{include}", source, "-o", objects]
    _run(command, "assembling")
    return objects, windows, None


def link(layout, objects, windows, entry, checked, program):
    """Links `objects` into `program` against the checked library or the
    plain one of the program's convention, entered at `entry`."""
    libs = pc_libs(layout.pkgconfig, LIBRARIES[(windows, checked)])
    start = [] if windows else layout.called_entry_options
    command = [tool("cc"), "-o", program, objects, *start, f"-Wl,--defsym=console_entry={entry}",
               *libs]
    try:
        _run(command, "linking")
    except BuildError as error:
        if re.search(rf"\b{re.escape(entry)}\b", error.output):
            error.output += (f"console-run: the entry is {entry}: the source must define it "
                             f"and make it global (NASM: global {entry}), or name another "
                             f"with --entry NAME\n")
        raise


def build(layout, source, program, windows=False, entry=None, checked=True, work=None):
    """Assembles and links `source` into `program`; `work` is a folder for
    the object file (that of `program` if None). The entry is `entry`, else
    the one a MASM source's `END name` names, else main; returns it."""
    work = work or os.path.dirname(os.path.abspath(program))
    objects, windows, named = assemble(layout, source, windows, work)
    entry = entry or named or "main"
    link(layout, objects, windows, entry, checked, program)
    return entry
