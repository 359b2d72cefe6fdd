"""The table of editing keys, typed after a prompt, with the line the
program receives. Each key is a name of KEYS or literal text. The same
table runs on the POSIX editor's core with no terminal
(tests/line_core_test.cpp, through the C++ form this file writes when run
as a program), on a POSIX pseudo-terminal (tests/process/test_editing.py)
and with the Windows build under Wine's console in tmux
(tests/windows/test_editing_under_wine.py), there only for the rows whose
keys Wine's console implements."""
import sys
from collections import namedtuple

# name: (the bytes a POSIX terminal sends, what tmux is given for the key:
# its name of the key, or the sequence itself where tmux's own key would
# send another one (its Home is ESC [ 1 ~), or None when the row does not
# run under Wine)
KEYS = {
    "Left": (b"\x1b[D", "Left"),
    "Right": (b"\x1b[C", "Right"),
    "Up": (b"\x1b[A", "Up"),
    "Down": (b"\x1b[B", "Down"),
    "Home": (b"\x1b[H", "\x1b[H"),
    "End": (b"\x1b[F", "\x1b[F"),
    "AppLeft": (b"\x1bOD", None),
    "AppRight": (b"\x1bOC", None),
    "AppHome": (b"\x1bOH", None),
    "AppEnd": (b"\x1bOF", None),
    "Home1": (b"\x1b[1~", None),
    "End4": (b"\x1b[4~", None),
    "Home7": (b"\x1b[7~", None),
    "End8": (b"\x1b[8~", None),
    "CtrlLeft": (b"\x1b[1;5D", "C-Left"),
    "CtrlRight": (b"\x1b[1;5C", "C-Right"),
    "RxvtCtrlLeft": (b"\x1bOd", None),
    "RxvtCtrlRight": (b"\x1bOc", None),
    "Insert": (b"\x1b[2~", "IC"),
    "Delete": (b"\x1b[3~", "DC"),
    "PageUp": (b"\x1b[5~", "PPage"),
    "PageDown": (b"\x1b[6~", "NPage"),
    "F8": (b"\x1b[19~", "F8"),
    "Esc": (b"\x1b", "Escape"),
    "Backspace": (b"\x7f", "BSpace"),
    "CtrlH": (b"\x08", None),
    "CtrlU": (b"\x15", None),
    "CtrlW": (b"\x17", None),
    "F5": (b"\x1b[15~", None),
    "F1": (b"\x1bOP", None),
    "Strange": (b"\x1b[99;9Z", None),
    "AltX": (b"\x1bx", None),
    "CtrlHome": (b"\x1b[1;5H", "\x1b[1;5H"),
    "CtrlEnd": (b"\x1b[1;5F", "\x1b[1;5F"),
    "LinuxF1": (b"\x1b[[A", None),
    "OSC": (b"\x1b]0;title\x07", None),
    "DCS": (b"\x1bPq#0\x1b\\", None),
    "Mouse": (b"\x1b[M !!", None),
    "SGRMouse": (b"\x1b[<0;12;5M", None),
    "AltUp": (b"\x1b\x1b[A", None),
    "CursorStyle": (b"\x1b[1 q", None),
    "Enter": (b"\r", "Enter"),
}

Row = namedtuple("Row", "name keys line wine history", defaults=((),))

# wine: Wine's console implements every key of the row, as measured.
# history: lines typed (each ended by Enter) before the row's keys.
TABLE = [
    Row("insert in the middle", ["abc", "Left", "Left", "X", "Enter"], "aXbc", True),
    Row("Home and End", ["hello", "Home", "Z", "End", "!", "Enter"], "Zhello!", True),
    Row("Home and End, application mode", ["hello", "AppHome", "Z", "AppEnd", "!", "Enter"],
        "Zhello!", False),
    Row("Home and End, ESC [ 1 ~ family", ["hello", "Home1", "Z", "End4", "!", "Enter"],
        "Zhello!", False),
    Row("Home and End, ESC [ 7 ~ family", ["hello", "Home7", "Z", "End8", "!", "Enter"],
        "Zhello!", False),
    Row("arrows, application mode", ["abc", "AppLeft", "AppLeft", "X", "AppRight", "Y", "Enter"],
        "aXbYc", False),
    Row("Ctrl+Left by a word", ["one two three", "CtrlLeft", "X", "Enter"], "one two Xthree",
        True),
    Row("Ctrl+Right by a word", ["one two three", "Home", "CtrlRight", "X", "Enter"],
        "one Xtwo three", True),
    Row("Backspace and Delete", ["qq", "Backspace", "w", "Left", "Delete", "Enter"], "q", True),
    Row("Ctrl+H erases too", ["ab", "CtrlH", "c", "Enter"], "ac", False),
    Row("Insert toggles overwrite",
        ["abcd", "Left", "Left", "Left", "Insert", "XY", "Insert", "Z", "Enter"], "aXYZd", True),
    Row("Esc clears the line", ["junk", "Esc", "ok", "Enter"], "ok", False),
    Row("unknown sequences dropped whole",
        ["a", "F5", "b", "F1", "c", "Strange", "d", "AltX", "e", "Enter"], "abcde", False),
    Row("the terminal's kill character", ["abc def", "CtrlU", "x", "Enter"], "x", False),
    Row("the terminal's word erase", ["abc def", "CtrlW", "x", "Enter"], "abc x", False),
    Row("a UTF-8 character moves as one", ["aéb", "Left", "Left", "X", "Enter"], "aXéb", False),
    Row("a UTF-8 character is erased as one", ["aéb", "Left", "Backspace", "Enter"], "ab", False),
    Row("a UTF-8 character is deleted as one", ["aéb", "Left", "Left", "Delete", "Enter"], "ab",
        False),
    Row("Ctrl+Home deletes to the start", ["abcdef", "Left", "Left", "CtrlHome", "W", "Enter"],
        "Wef", True),
    Row("Ctrl+End deletes to the end", ["abcdef", "Left", "Left", "CtrlEnd", "W", "Enter"],
        "abcdW", True),
    Row("every escape family dropped whole",
        ["a", "LinuxF1", "b", "OSC", "c", "DCS", "d", "Mouse", "e", "SGRMouse", "f", "AltUp", "g",
         "CursorStyle", "h", "Enter"], "abcdefgh", False),
    Row("Left at the start, Right at the end",
        ["ab", "Home", "Left", "<", "End", "Right", ">", "Enter"], "<ab>", True),
    Row("rxvt's Ctrl+Right and Ctrl+Left",
        ["one two three", "Home", "RxvtCtrlRight", "X", "End", "RxvtCtrlLeft", "Y", "Enter"],
        "one Xtwo Ythree", False),
    Row("Up and Down walk the history, and stop at its ends",
        ["Up", "Up", "Up", "Up", "Down", "Enter"], "second", False,
        ["first", "second", "third"]),
    Row("Page Up recalls the oldest line", ["x", "PageUp", "Enter"], "first", False,
        ["first", "second", "third"]),
    Row("Page Down recalls the newest line", ["Up", "Up", "PageDown", "Enter"], "third", False,
        ["first", "second", "third"]),
    Row("F8 finds the newest line that starts with the text before the cursor",
        ["ab", "F8", "X", "Enter"], "abXd", False, ["abc", "abd", "xyz"]),
    Row("F8 again goes on to the one before",
        ["ab", "F8", "F8", "Enter"], "abc", False, ["abc", "abd", "xyz"]),
    Row("a repeated line and an empty one are kept once, or not at all",
        ["Up", "Up", "Enter"], "one", False, ["one", "two", "two", ""]),
    Row("the history keys with no history change nothing",
        ["ab", "Up", "PageUp", "PageDown", "F8", "Down", "Enter"], "ab", False),
]


def posix_bytes(key):
    """The bytes a POSIX terminal sends for a key of the table."""
    return KEYS[key][0] if key in KEYS else key.encode()


def cxx_table():
    """TABLE as C++ aggregate rows: the name, the history, the bytes of each
    key, the line (every byte octal-escaped)."""
    def text(data):
        return '"' + "".join(f"\\{byte:03o}" for byte in data) + '"'

    def texts(items):
        return "{" + ", ".join(text(item) for item in items) + "}"

    rows = []
    for row in TABLE:
        rows.append("{" + ", ".join([
            text(row.name.encode()), texts(line.encode() for line in row.history),
            texts(posix_bytes(key) for key in row.keys), text(row.line.encode())]) + "},")
    return "// Written by tests/shared/editing_keys.py from its TABLE.\n" + "\n".join(rows) + "\n"


# The keys as the table of docs/console.md names them, each with the keys
# of KEYS that stand for it (none for text and for Ctrl+D, which the
# terminal tests type): the documentation lists exactly these, and TABLE
# types each of them.
DOCUMENTED = {
    "printable keys": [],
    "Insert": ["Insert"],
    "← →": ["Left", "Right"],
    "Ctrl+← Ctrl+→": ["CtrlLeft", "CtrlRight"],
    "Home, End": ["Home", "End"],
    "Ctrl+Home, Ctrl+End": ["CtrlHome", "CtrlEnd"],
    "Backspace (Ctrl+H)": ["Backspace", "CtrlH"],
    "Delete": ["Delete"],
    "Esc": ["Esc"],
    "↑ ↓": ["Up", "Down"],
    "Page Up, Page Down": ["PageUp", "PageDown"],
    "F8": ["F8"],
    "Enter": ["Enter"],
    "Ctrl+U, Ctrl+W, Ctrl+V (POSIX)": ["CtrlU", "CtrlW"],
    "Ctrl+D (POSIX)": [],
}


if __name__ == "__main__":
    # python3 editing_keys.py OUTPUT: the C++ form of TABLE.
    with open(sys.argv[1], "w") as out:
        out.write(cxx_table())
