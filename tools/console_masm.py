"""The MASM that courses write, made ready for LLVM's llvm-ml.

find_llvm_ml() picks the llvm-ml a build uses, in the order of
cmake/llvm-ml-order.txt (the order cmake/ConsoleLlvmMl.cmake reads too).
translate() turns the constructs of ml64 that llvm-ml lacks into what it
accepts, keeping every line's number (line markers, `# N "file"`, name the
source file and line wherever lines are added, and in place of a first
line of comment), and raises MasmError for those that 64-bit MASM does
not have at all.

    python3 console_masm.py IN OUT      translate IN into OUT
    python3 console_masm.py --entry IN  print the entry `END name` names

An error is printed as `IN(line): error: message`, as ml64 prints it, and
the exit status is 2.
"""
import os
import re
import subprocess
import sys

ORDER_NAME = "llvm-ml-order.txt"
# Where the order file is: beside this file's folder in the source tree
# (cmake/), in share/console of an installed copy (bin/ beside share/), or
# above this file where console-run's modules are installed
# (share/console/tools).
_HERE = os.path.dirname(os.path.abspath(__file__))
ORDER_PLACES = (os.path.join(_HERE, "..", "cmake", ORDER_NAME),
                os.path.join(_HERE, "..", "share", "console", ORDER_NAME),
                os.path.join(_HERE, "..", ORDER_NAME))
OTHERS = "*"
# Where Debian puts each LLVM version's folder (llvm-16/bin).
LLVM_ROOT = "/usr/lib"


class MasmError(Exception):
    """A construct on `line` (1-based) that cannot be translated."""

    def __init__(self, line, message):
        super().__init__(f"line {line}: {message}")
        self.line = line
        self.message = message


# ---- The assembler --------------------------------------------------------

def read_order(path=None):
    """The versions of the order file, best first, as text ("16", "*")."""
    for place in [path] if path else ORDER_PLACES:
        if os.path.isfile(place):
            with open(place) as order:
                return [line.strip() for line in order
                        if line.strip() and not line.lstrip().startswith("#")]
    raise FileNotFoundError(f"{ORDER_NAME} was not found in {', '.join(ORDER_PLACES)}")


def llvm_ml_version(program):
    """The LLVM major version of an llvm-ml program, or None: from its name
    (llvm-ml-16), from the LLVM folder it lies in (/usr/lib/llvm-16/bin),
    or from llvm-config beside it."""
    match = re.search(r"llvm-ml-(\d+)$", os.path.basename(program))
    if match:
        return int(match.group(1))
    real = os.path.realpath(program)
    match = re.search(r"llvm-(\d+)(?:\.\d+)*/bin/llvm-ml[^/]*$", real)
    if match:
        return int(match.group(1))
    config = os.path.join(os.path.dirname(real), "llvm-config")
    if os.access(config, os.X_OK):
        try:
            said = subprocess.run([config, "--version"], capture_output=True, text=True,
                                  timeout=10).stdout
        except (OSError, subprocess.SubprocessError):
            return None
        match = re.match(r"\s*(\d+)", said)
        if match:
            return int(match.group(1))
    return None


def llvm_ml_candidates(path_env=None, llvm_root=LLVM_ROOT):
    """Each llvm-ml program on the PATH and in LLVM's bin folders
    (<llvm_root>/llvm-*/bin), once, in the order found."""
    path_env = os.environ.get("PATH", "") if path_env is None else path_env
    folders = [folder for folder in path_env.split(os.pathsep) if folder]
    if os.path.isdir(llvm_root):
        folders += sorted(os.path.join(llvm_root, name, "bin") for name in os.listdir(llvm_root)
                          if re.fullmatch(r"llvm-\d+", name))
    found, seen = [], set()
    for folder in folders:
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            program = os.path.join(folder, name)
            if (re.fullmatch(r"llvm-ml(-\d+)?", name) and os.path.isfile(program)
                    and os.access(program, os.X_OK)):
                real = os.path.realpath(program)
                if real not in seen:
                    seen.add(real)
                    found.append(program)
    return found


def rank(version, order):
    """Where a version stands in the order: a smaller key is better. Versions
    not listed stand at "*", newest first; an unknown version last there."""
    listed = str(version) if version is not None else None
    if listed in order:
        return (order.index(listed), 0)
    place = order.index(OTHERS) if OTHERS in order else len(order)
    return (place, -(version or 0))


def llvm_ml_ranked(path_env=None, order=None, llvm_root=LLVM_ROOT):
    """Every llvm-ml found, best first, as (version, program); version 0
    where it cannot be told."""
    order = read_order() if order is None else order
    found = [(llvm_ml_version(program) or 0, program)
             for program in llvm_ml_candidates(path_env, llvm_root)]
    # sorted() is stable: of equals, the first found (PATH order) wins.
    return sorted(found, key=lambda item: rank(item[0] or None, order))


def find_llvm_ml(path_env=None, order=None, llvm_root=LLVM_ROOT):
    """The best llvm-ml on path_env (default: PATH) and in LLVM's bin
    folders, by the order file; None when there is none."""
    ranked = llvm_ml_ranked(path_env, order, llvm_root)
    return ranked[0][1] if ranked else None


# ---- The translation ------------------------------------------------------

# Constructs 64-bit MASM has not: the word that starts them and what to
# write instead.
NOT_IN_64_BIT = {
    ".if": "write cmp and a conditional jump instead: cmp rax, 10 / jge skip ... skip:",
    ".elseif": "write cmp and a conditional jump instead: cmp rax, 20 / jge skip ... skip:",
    ".else": "write a jmp over the other branch instead",
    ".endif": "write the label that the compare's jump goes to instead",
    ".while": "write a loop of labels instead: top: cmp rax, 10 / jge done ... jmp top / done:",
    ".endw": "write a jmp back to the loop's label instead",
    ".repeat": "write a loop of labels instead: top: ... cmp rax, 10 / jl top",
    ".until": "write cmp and a conditional jump back to the loop's label instead",
    ".untilcxz": "write dec rcx / jnz to the loop's label instead",
    ".break": "write a jmp to the label after the loop instead",
    ".continue": "write a jmp to the loop's label instead",
    "invoke": "put the arguments in RCX, RDX, R8 and R9, keep 32 bytes of shadow space, "
              "and call instead: xor ecx, ecx / call ExitProcess",
}
ADDR_ADVICE = "load the address with lea instead: lea rcx, message"

SIZES = {"byte": 1, "sbyte": 1, "word": 2, "sword": 2, "dword": 4, "sdword": 4,
         "real4": 4, "fword": 6, "qword": 8, "sqword": 8, "real8": 8, "tbyte": 10,
         "real10": 10, "oword": 16, "xmmword": 16, "ymmword": 32}
REGISTERS = {"rax", "rbx", "rcx", "rdx", "rsi", "rdi", "rbp", "rsp",
             *(f"r{n}" for n in range(8, 16))}
# The frame: RBP is pushed at [rbp], the return address is at [rbp + 8], the
# first parameter's home slot at [rbp + 16], each 8 bytes.
FIRST_PARAMETER = 16
LOCALS_ALIGNMENT = 16
# The first llvm-ml that knows SEGMENT READONLY (14 and 15 refuse it).
READONLY_SINCE = 16

NAME = r"[A-Za-z_@$?][\w@$?]*"


def code_part(line):
    """The line without its comment (a ; outside quotes)."""
    quote = None
    for index, char in enumerate(line):
        if quote:
            if char == quote:
                quote = None
        elif char in "'\"":
            quote = char
        elif char == ";":
            return line[:index]
    return line


def substitute_names(line, names):
    """`line` with each word of `names` (a name -> text map, lower-case keys)
    replaced, outside quotes and comments and not after a dot (a field)."""
    code = code_part(line)
    comment = line[len(code):]
    out, index, quote = [], 0, None
    while index < len(code):
        char = code[index]
        if quote:
            out.append(char)
            quote = None if char == quote else quote
            index += 1
            continue
        if char in "'\"":
            quote = char
            out.append(char)
            index += 1
            continue
        match = re.match(NAME, code[index:])
        if match and (index == 0 or not re.match(r"[\w@$?]", code[index - 1])):
            word = match.group(0)
            after_dot = index > 0 and code[index - 1] == "."
            replacement = names.get(word.lower())
            if replacement is not None and not after_dot:
                if callable(replacement):
                    text, used = replacement(code, index + len(word))
                    out.append(text)
                    index += len(word) + used
                    continue
                out.append(replacement)
            else:
                out.append(word)
            index += len(word)
            continue
        out.append(char)
        index += 1
    return "".join(out) + comment


class Procedure:
    """A PROC with USES, parameters or LOCAL variables: its frame."""

    def __init__(self, name, uses, parameters, attributes, frame):
        self.name = name
        self.uses = uses
        self.parameters = parameters        # (name, type, count)
        self.locals = []                    # (name, type, count)
        self.names = {}
        self.attributes = attributes        # as written: PUBLIC, PRIVATE ...
        self.frame = frame                  # PROC FRAME: the program's prologue

    def proc_line(self, line):
        """The PROC line as llvm-ml takes it."""
        if not self.uses and not self.parameters:
            return line
        return f"{self.name} PROC {self.attributes}".rstrip()

    def has_frame(self):
        return bool(self.parameters or self.locals)

    def frame_size(self):
        """Names each parameter and local (self.names) and gives the size of
        the locals: each local a slot of a multiple of 8 bytes below RBP, in
        the order declared, the whole a multiple of LOCALS_ALIGNMENT."""
        for index, (name, kind, _) in enumerate(self.parameters):
            self.names[name.lower()] = operand(kind, f"[rbp + {FIRST_PARAMETER + 8 * index}]")
        numbers, structures = 0, []
        for name, kind, count in self.locals:
            size = SIZES.get(kind.lower())
            if size is None:
                # A structure: its size is the assembler's to know.
                structures.append(f"((SIZEOF {kind} * {count} + 7) AND NOT 7)")
            else:
                numbers += (size * count + 7) // 8 * 8
            below = " + ".join([str(numbers)] + structures) if structures else str(numbers)
            self.names[name.lower()] = operand(kind, f"[rbp - {below}]" if not structures
                                               else f"[rbp - ({below})]")
        total = " + ".join([str(numbers)] + structures)
        if not structures:
            return str(-(-numbers // LOCALS_ALIGNMENT) * LOCALS_ALIGNMENT)
        mask = LOCALS_ALIGNMENT - 1
        return f"(({total} + {mask}) AND NOT {mask})"

    def prologue(self):
        """The lines after the PROC line: the frame, then the saves, in the
        form ml64 gives them."""
        lines = []
        size = self.frame_size()
        if self.has_frame():
            lines += ["push rbp", "mov rbp, rsp"]
            if self.locals:
                lines.append(f"sub rsp, {size}")
        lines += [f"push {register}" for register in self.uses]
        return lines

    def epilogue(self):
        """The lines before each ret: the saves back, the frame left."""
        lines = [f"pop {register}" for register in reversed(self.uses)]
        if self.has_frame():
            lines.append("leave")
        return lines


def operand(kind, address):
    """What a name of a frame slot of type `kind` stands for: a typed memory
    operand, or for a structure a replacement that takes `.field` too."""
    size = SIZES.get(kind.lower())
    if size is not None:
        return f"{kind.upper()} PTR {address}"

    def structure(code, end):
        field = re.match(rf"\.({NAME}(?:\.{NAME})*)", code[end:])
        if field:
            return f"{address}.{kind}.{field.group(1)}", len(field.group(0))
        return address, 0
    return structure


def parse_typed_names(text, line, what):
    """`a:QWORD, buf[64]:BYTE, p:PTR BYTE` as (name, type, count) tuples."""
    result = []
    for item in [item.strip() for item in text.split(",") if item.strip()]:
        match = re.fullmatch(rf"({NAME})\s*(?:\[\s*(\d+)\s*\])?\s*(?::\s*(.+))?", item)
        if not match:
            raise MasmError(line, f"{what} '{item}' is not of the form name:TYPE "
                                  f"(name[count]:TYPE for an array)")
        name, count, kind = match.group(1), int(match.group(2) or 1), (match.group(3) or "QWORD")
        kind = kind.strip()
        if kind.lower() == "vararg":
            raise MasmError(line, f"{what} '{name}:VARARG' has no frame slot in 64-bit MASM: "
                                  f"take the arguments from RCX, RDX, R8, R9 and the stack")
        if re.match(r"(?i)ptr\b", kind):
            kind = "QWORD"
        result.append((name, kind, count))
    return result


BLOCK_START = re.compile(rf"(?i)^\s*(?:{NAME}\s+macro\b|(?:rept|repeat|irp|irpc|for|forc|while)\b)")
BLOCK_END = re.compile(r"(?i)^\s*endm\b")
PROC_LINE = re.compile(rf"(?i)^\s*({NAME})\s+proc\b(.*)$")
ENDP_LINE = re.compile(rf"(?i)^\s*({NAME})\s+endp\b")
RET_LINE = re.compile(r"(?i)^(\s*)(?:(@@|[A-Za-z_$?][\w@$?]*):\s*)?ret\b\s*(\S.*)?$")


def block_lines(lines):
    """For each line, whether it belongs to a macro or a repeat block (its
    first and last line included)."""
    depth, inside = 0, []
    for line in lines:
        code = code_part(line)
        inside.append(bool(depth) or bool(BLOCK_START.match(code)))
        if BLOCK_START.match(code):
            depth += 1
        elif depth and BLOCK_END.match(code):
            depth -= 1
    return inside


ANONYMOUS = re.compile(r"^\s*@@:")


def name_anonymous_labels(lines, inside):
    """Each @@: outside macros given a name of its own, and @B and @F the
    name they refer to: llvm-ml 14 takes one @@: a file."""
    defined = [not block and bool(ANONYMOUS.match(code_part(line)))
               for line, block in zip(lines, inside)]
    total, before, named = sum(defined), 0, []
    for line, block, defines in zip(lines, inside, defined):
        if block or not total:
            named.append(line)
            continue
        this = before if defines else None
        back = before if defines else before - 1
        names = {"@b": back, "@f": before + 1 if defines else before, "@@": this}
        names = {word: f"console_anonymous_{index}" for word, index in names.items()
                 if index is not None and 0 <= index < total}
        named.append(substitute_names(line, names))
        before += defines
    return named


def words_used(lines):
    """Every word of the file's code, lower-case, with how often it appears."""
    counts = {}
    for line in lines:
        for word in re.findall(NAME, re.sub(r"'[^']*'|\"[^\"]*\"", "", code_part(line))):
            counts[word.lower()] = counts.get(word.lower(), 0) + 1
    return counts


def translate(text, name, readonly_const=True):
    """Course MASM `text` of the file `name` as llvm-ml takes it, and the
    entry that its `END name` names (None without one). Each line of the
    result is the line of the same number in `text`; where a line becomes
    several, a line marker after them gives the numbering back, and the
    added lines are reported at the line they come from. readonly_const:
    `.const` becomes a read-only section (llvm-ml READONLY_SINCE and
    later), else a writable one (the earlier ones know no READONLY)."""
    lines = text.split("\n")
    inside = block_lines(lines)
    lines = name_anonymous_labels(lines, inside)
    used = words_used(lines)
    quoted = name.replace("\\", "/").replace('"', "")
    out = []
    entry = None
    procedure = None
    body_started = False

    def emit(number, pieces):
        """The lines of line `number`: one, or several and the markers."""
        if len(pieces) == 1:
            out.append(pieces[0])
            return
        for piece in pieces:
            out.append(f'# {number} "{quoted}"')
            out.append(piece)
        out.append(f'# {number + 1} "{quoted}"')

    for number, line in enumerate(lines, start=1):
        code = code_part(line)
        stripped = code.strip()
        lowered = stripped.lower()
        first = lowered.split()[0] if lowered.split() else ""

        # A macro's or a repeat block's lines: its LOCAL names labels of
        # the macro, and outside a procedure with a frame it stays as it
        # is; inside one, it is expanded there, so its names of the frame
        # are translated and its ret restores as the others do.
        in_block = inside[number - 1]

        if first in NOT_IN_64_BIT:
            raise MasmError(number, f"{stripped.split()[0]} is not part of 64-bit MASM "
                                    f"(only of 32-bit): {NOT_IN_64_BIT[first]}")
        # ADDR as an operator: after the first word, before a name.
        operands = re.sub(r"^\s*\S+", "", re.sub(r"'[^']*'|\"[^\"]*\"", "", code))
        if re.search(rf"(?i)\baddr\s+{NAME}", operands):
            raise MasmError(number, f"ADDR is not part of 64-bit MASM (only of 32-bit INVOKE): "
                                    f"{ADDR_ADVICE}")

        if in_block and procedure is None:
            out.append(line)
            continue
        # OPTION CASEMAP:NONE: names are case-sensitive in llvm-ml already.
        if re.fullmatch(r"(?i)option\s+casemap\s*:\s*none", stripped):
            out.append("")
            continue
        # name PROTO ...: an external declaration, where the name is used
        # (an EXTERN of llvm-ml 15 and later is in the object used or not).
        match = re.fullmatch(rf"(?i)({NAME})\s+proto\b.*", stripped)
        if match:
            declared = match.group(1)
            out.append(f"EXTERN {declared}:PROC" if used.get(declared.lower(), 0) > 1 else "")
            continue
        match = re.fullmatch(rf"(?i)(?:extrn|extern)\s+(.+)", stripped)
        if match:
            kept = [item.strip() for item in match.group(1).split(",")
                    if used.get(item.split(":")[0].strip().lower(), 0) > 1]
            out.append(f"EXTERN {', '.join(kept)}" if kept else "")
            continue
        # .const: a read-only data section; the next section directive ends it.
        if lowered == ".const":
            out.append("CONST SEGMENT READONLY" if readonly_const else "CONST SEGMENT")
            continue
        # name LABEL type: the name of the place that follows: in code a
        # label, for data an item of that type and no bytes, which keeps
        # the type (EQU THIS loses it in llvm-ml).
        match = re.fullmatch(rf"(?i)({NAME})\s+label\s+(\S+)", stripped)
        if match:
            kind = match.group(2).lower()
            if kind in ("near", "far", "proc"):
                out.append(f"{match.group(1)}:")
            else:
                out.append(f"{match.group(1)} {match.group(2)} 0 DUP (?)")
            continue
        # END name: END, and name is the entry.
        match = re.fullmatch(rf"(?i)end\s+({NAME})", stripped)
        if match:
            entry = match.group(1)
            out.append("END")
            continue

        match = PROC_LINE.match(code)
        if match and procedure is None and not in_block:
            procedure = make_procedure(match.group(1), match.group(2), number)
            body_started = False
            out.append(procedure.proc_line(line))
            continue
        if procedure is not None:
            if ENDP_LINE.match(code):
                procedure = None
                out.append(line)
                continue
            if first == "local" and not in_block:
                if body_started:
                    raise MasmError(number, "LOCAL comes right after the PROC line, "
                                            "before the first instruction")
                if procedure.frame:
                    raise MasmError(number, "LOCAL in a PROC FRAME: reserve the room with "
                                            "sub rsp and .ALLOCSTACK, and reach it through RSP "
                                            "or the frame register, or drop FRAME")
                procedure.locals += parse_typed_names(stripped[len("local"):], number, "LOCAL")
                out.append("")
                continue
            if not stripped:
                out.append(line)
                continue
            if not body_started:
                body_started = True
                pieces = procedure.prologue()
                body = substitute_names(line, procedure.names)
                match_ret = RET_LINE.match(code)
                if match_ret and procedure.epilogue():
                    pieces += ret_lines(procedure, match_ret)
                else:
                    pieces.append(body)
                emit(number, pieces)
                continue
            match_ret = RET_LINE.match(code)
            if match_ret and procedure.epilogue():
                emit(number, ret_lines(procedure, match_ret))
                continue
            out.append(substitute_names(line, procedure.names))
            continue
        out.append(line)
    # The file's name for llvm-ml's messages: a line marker in place of a
    # first line that holds no code (a course file's heading comment). Some
    # messages (a symbol defined twice) go by the lines of the translated
    # file itself, which an added line would shift.
    if out and not code_part(out[0]).strip() and len(lines) > 1:
        out[0] = f'# 2 "{quoted}"'
    return "\n".join(out), entry


def ret_lines(procedure, match):
    """A ret: the saves restored and the frame left first."""
    label, operand_text = match.group(2), match.group(3)
    pieces = [f"{label}:"] if label else []
    ret = "ret" if not operand_text or not code_part(operand_text).strip() \
        else f"ret {code_part(operand_text).strip()}"
    return pieces + procedure.epilogue() + [ret]


def make_procedure(name, rest, line):
    """The Procedure of a PROC line. FRAME with USES or parameters is
    refused: its prologue and unwind directives are the program's."""
    rest = code_part(rest).strip()
    uses = []
    match = re.search(r"(?i)\buses\s+((?:[A-Za-z0-9]+\s*)+?)(?=,|$|\s+\w+\s*:)", rest)
    if match:
        uses = match.group(1).split()
        for register in uses:
            if register.lower() not in REGISTERS:
                raise MasmError(line, f"USES {register}: USES takes 64-bit general registers "
                                      f"(rbx rsi rdi r12 ...)")
        rest = rest[:match.start()] + rest[match.end():]
    # What is left: attributes (PUBLIC, PRIVATE, FRAME, NEAR) and the
    # parameters after them, a first one maybe after a comma.
    parameters = []
    match = re.search(rf"({NAME}\s*:.*)$", rest)
    if match:
        parameters = parse_typed_names(match.group(1), line, "the parameter")
        rest = rest[:match.start()]
    attributes = rest.strip().strip(",").strip()
    frame = bool(re.search(r"(?i)(?:^|\s)frame\b", attributes))
    if frame and (uses or parameters):
        raise MasmError(line, "PROC FRAME with USES or parameters: write the prologue "
                              "yourself (push, .PUSHREG, .ENDPROLOG) or drop FRAME")
    return Procedure(name, uses, parameters, attributes, frame)


def main(argv):
    if len(argv) == 2 and argv[0] == "--entry":
        source = argv[1]
        with open(source) as file:
            text = file.read()
        try:
            print(translate(text, source)[1] or "")
        except MasmError:
            print("")       # the error is told when the file is translated
        return 0
    readonly = True
    if argv and argv[0].startswith("--llvm-ml-version="):
        readonly = int(argv[0].split("=", 1)[1]) >= READONLY_SINCE
        argv = argv[1:]
    if len(argv) != 2:
        print("usage: console_masm.py [--llvm-ml-version=N] IN OUT | console_masm.py --entry IN",
              file=sys.stderr)
        return 2
    source, target = argv
    with open(source, errors="surrogateescape") as file:
        text = file.read()
    try:
        translated, _ = translate(text, source, readonly_const=readonly)
    except MasmError as error:
        print(f"{source}({error.line}): error: {error.message}", file=sys.stderr)
        return 2
    with open(target, "w", errors="surrogateescape") as file:
        file.write(translated)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
