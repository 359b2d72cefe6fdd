"""Line editing on a terminal: keys typed one at a time, as a person types
them, on a pseudo-terminal; the line the program receives and the screen
the user sees, read with a terminal emulator (pyte)."""
import os
import re
import termios
import unittest

import skips
import support
from editing_keys import DOCUMENTED, TABLE, posix_bytes
from support import DRIVER, Terminal, reads_done, wait_until

try:
    import pyte
except ImportError:  # the tests say so rather than pass
    pyte = None

LEFT, RIGHT, HOME, END = map(posix_bytes, ["Left", "Right", "Home", "End"])
CTRL_RIGHT, BACKSPACE, ENTER = map(posix_bytes, ["CtrlRight", "Backspace", "Enter"])
UP, DOWN, PAGE_UP, F8 = map(posix_bytes, ["Up", "Down", "PageUp", "F8"])
PROMPT = "> "
# A program that prints whatever waits to be read on the terminal, as octal
# bytes (nothing when nothing waits), and leaves the terminal as it was.
NEXT_READER = "run:stty -icanon min 0 time 0; head -c 64 | od -An -c; stty icanon"


def wrapped(text, width):
    return [text[i:i + width] for i in range(0, len(text), width)]


SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
DOCS = os.path.join(SOURCE, "docs", "console.md")
def waits_for_a_key(pid):
    """The program waits for input: the editor for a key (poll with its
    long wait, not the short one that follows an Esc), or a plain read."""
    try:
        with open(f"/proc/{pid}/syscall") as syscall:
            call = syscall.read().split()
    except (FileNotFoundError, ProcessLookupError):
        return False
    if not support.waiting_in(pid, support.WAITS):
        return False
    return len(call) > 3 and (call[0] == str(support.READ) or
                              (call[0] == str(support.POLL) and
                               int(call[3], 16) >= support.KEY_WAIT_MS))


def type_keys(term, pid, keys, ended):
    """Types each key into `term` once the editor (process `pid`) waits for
    one, as a person types."""
    wait_until(lambda: waits_for_a_key(pid), "the editor waits for a key", 30)
    for key in keys:
        before = reads_done(pid)
        term.type(key)
        wait_until(lambda: ended() or (reads_done(pid) > before and waits_for_a_key(pid)),
                   f"the editor took {key!r}", 30)


class DocumentedFacts(unittest.TestCase):
    def test_the_editors_limits_and_timings_are_documented(self):
        with open(DOCS, encoding="utf-8") as docs:
            documented = " ".join(docs.read().split())
        for name, text in [
                ("historyLines", "holds the last {} lines typed into the editor"),
                ("historyBytes", "(in {} KiB of fixed storage)"),
                ("lineCapacity", "{:,} in the editor"),
                ("sequenceWaitMs", "followed by nothing within {} ms is the Esc key"),
                ("tabWidth", "next tab stop (every {} columns)"),
                ("answerWaitMs", "waits up to {} ms for the answer"),
                ("answerDrainMs", "up to {} ms after the question"),
        ]:
            value = support.editor_limit(name)
            if name == "historyBytes":
                value //= 1024
            with self.subTest(name):
                self.assertIn(text.format(value), documented)

    def test_the_documented_keys_are_those_of_the_table(self):
        with open(DOCS, encoding="utf-8") as docs:
            text = docs.read()
        section = text.split("### The editing keys", 1)[1].split("\n\n")
        table = next(part for part in section if part.startswith("| key |"))
        documented = [row.split("|")[1].strip() for row in table.splitlines()[2:]]
        self.assertEqual(documented, list(DOCUMENTED))
        typed = {key for row in TABLE for key in row.keys}
        for name, keys in DOCUMENTED.items():
            for key in keys:
                self.assertIn(key, typed, f"a row of the table types {key} ({name})")


@skips.needs(pyte is not None, "pyte", "not installed for this interpreter: python3-pyte")
class LineEditing(unittest.TestCase):
    def start(self, args, size=(24, 80), answers=True, **options):
        """The driver on a terminal that answers where its cursor is, unless
        answers=False."""
        term = Terminal([DRIVER] + args, size=size, answers=answers, **options)
        self.addCleanup(term.kill)
        self.size = size
        return term

    def type_keys(self, term, keys):
        type_keys(term, term.proc.pid, keys, lambda: term.proc.poll() is not None)

    def screen(self, term):
        rows, columns = self.size
        screen = pyte.Screen(columns, rows)
        pyte.ByteStream(screen).feed(term.seen)
        return [row.rstrip() for row in screen.display]

    def received(self, term):
        return re.findall(rb"line \+\d+ \[(.*?)\]\r\n", term.screen())

    def test_key_table(self):
        for row in TABLE:
            with self.subTest(row.name):
                term = self.start([f"text:{PROMPT}", "line:80"] * (len(row.history) + 1))
                for line in row.history:
                    self.type_keys(term, [line.encode()] * bool(line) + [ENTER])
                self.type_keys(term, [posix_bytes(key) for key in row.keys])
                self.assertEqual(term.finish(), 0)
                self.assertEqual(self.received(term)[len(row.history):], [row.line.encode()])
                count = len(row.line.encode())
                rows = 2 * len(row.history)
                self.assertEqual(self.screen(term)[rows:rows + 3],
                                 [PROMPT + row.line, f"line +{count} [{row.line}]", ""])

    def test_a_long_line_wraps_and_stays_editable(self):
        # 25 columns: the prompt and 40 letters take two rows and a bit.
        letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN"
        term = self.start([f"text:{PROMPT}", "line:80"], size=(10, 25))
        self.type_keys(term, [letters.encode(), HOME, b"<", END, b">", HOME, CTRL_RIGHT, LEFT,
                              LEFT, BACKSPACE, ENTER])
        self.assertEqual(term.finish(), 0)
        line = "<" + letters[:-2] + letters[-1] + ">"
        self.assertEqual(self.received(term), [line.encode()])
        rows = wrapped(PROMPT + line, 25) + wrapped(f"line +{len(line)} [{line}]", 25)
        self.assertEqual(self.screen(term)[:len(rows)], rows)

    def test_a_line_that_ends_at_the_right_margin(self):
        # The prompt and 23 letters fill the 25 columns exactly: Enter starts
        # the next row, with no empty row between.
        term = self.start([f"text:{PROMPT}", "line:80", "text:after"], size=(10, 25))
        self.type_keys(term, [b"x" * 23, LEFT, RIGHT, ENTER])
        self.assertEqual(term.finish(), 0)
        rows = [PROMPT + "x" * 23] + wrapped(f"line +23 [{'x' * 23}]", 25) + ["after"]
        self.assertEqual(self.screen(term)[:4], rows)

    def test_wide_characters_and_combining_marks(self):
        # 10 columns: a wide character that would straddle the margin
        # starts the next row; a combining mark stays with its base.
        for keys, line, rows in [
                (["日本語", LEFT, LEFT, b"X"], "日X本語", [PROMPT + "日X本語"]),
                (["abcdefg日本", HOME, b"X"], "Xabcdefg日本", [PROMPT + "Xabcdefg", "日本"]),
                (["ae\u0301b", LEFT, LEFT, b"X", RIGHT, BACKSPACE], "aXb",
                 [PROMPT + "aXb"]),
        ]:
            with self.subTest(line):
                term = self.start([f"text:{PROMPT}", "line:80"], size=(10, 10))
                self.type_keys(term, [k.encode() if isinstance(k, str) else k for k in keys] +
                               [ENTER])
                self.assertEqual(term.finish(), 0)
                self.assertEqual(self.received(term), [line.encode()])
                self.assertEqual(self.screen(term)[:len(rows)], rows)

    def test_combining_marks_at_the_margin_and_at_the_start(self):
        # 10 columns; Left and Right first, so that the line's start is
        # known and the editor draws every change itself. A mark after a
        # character that ends at the margin is drawn on it, and the next
        # character starts the next row; a mark with no character before it
        # gets a blank of its own, never the prompt's; a character typed
        # before it becomes its base.
        mark = "\u0301"
        ctrl_u = posix_bytes("CtrlU")
        for keys, line, rows in [
                (["abcdefg", LEFT, RIGHT, "h", mark, "i"], "abcdefgh" + mark + "i",
                 [PROMPT + "abcdefgh" + mark, "i"]),
                (["abcdefg", LEFT, RIGHT, "h", mark, "i", ctrl_u, "ok"], "ok", [PROMPT + "ok"]),
                (["b", HOME, mark, "a"], mark + "ab", [PROMPT + " " + mark + "ab"]),
                (["b", HOME, mark, "a", HOME, "<", END, ">"], "<" + mark + "ab>",
                 [PROMPT + "<" + mark + "ab>"]),
        ]:
            with self.subTest(line):
                term = self.start([f"text:{PROMPT}", "line:80", "text:end"], size=(10, 10))
                self.type_keys(term, [k.encode() if isinstance(k, str) else k for k in keys] +
                               [ENTER])
                self.assertEqual(term.finish(), 0)
                self.assertEqual(self.received(term), [line.encode()])
                screen = self.screen(term)
                self.assertEqual(screen[:len(rows)], rows)
                self.assertTrue(screen[len(rows)].startswith(f"line +{len(line.encode())} ["),
                                screen)

    def test_a_tab_at_the_right_margin(self):
        # 20 columns: a tab near the right margin fills the row to it (two
        # columns, then one once a character is inserted before it); the
        # next character starts the next row, and Home comes back to the
        # line's start, not over the prompt.
        term = self.start([f"text:{PROMPT}", "line:80"], size=(10, 20))
        self.type_keys(term, [b"abcdefghijklmnop\tx", HOME, b"<", ENTER])
        self.assertEqual(term.finish(), 0)
        self.assertEqual(self.received(term), [b"<abcdefghijklmnop\tx"])
        self.assertEqual(self.screen(term)[:2], [PROMPT + "<abcdefghijklmnop", "x"])

    def test_a_resize_draws_the_line_again(self):
        # A line of 60 letters on 80 columns; the window narrows to 40, and
        # the line is drawn again, wrapped, from its start after the prompt.
        letters = "0123456789" * 6
        term = self.start([f"text:{PROMPT}", "line:80"], size=(10, 80),
                          preexec_fn=support.controlling_terminal)
        self.type_keys(term, [letters.encode()])
        term.wait_until(lambda screen: letters.encode() in screen, "the line")
        before = len(term.seen)
        term.resize(10, 40)
        term.wait_until(lambda screen: len(term.seen) > before and
                        term.seen.endswith(letters[-22:].encode()), "the line drawn again")
        self.type_keys(term, [HOME, b"<", END, b">", ENTER])
        self.assertEqual(term.finish(), 0)
        line = "<" + letters + ">"
        self.assertEqual(self.received(term), [line.encode()])
        screen = pyte.Screen(80, 10)
        stream = pyte.ByteStream(screen)
        stream.feed(term.seen[:before])
        screen.resize(10, 40)
        stream.feed(term.seen[before:])
        rows = [row.rstrip() for row in screen.display]
        self.assertEqual(rows[:2], wrapped(PROMPT + line, 40))

    @skips.needs(support.have("tmux"), "tmux", "the resize on a terminal that rewraps its rows")
    def test_a_resize_on_a_terminal_that_rewraps_its_rows(self):
        # tmux rewraps the rows of the prompt and the line when its width
        # changes, and moves the cursor with its text. Output above the
        # prompt, then a line of 100 letters; the window narrows or widens;
        # the prompt stays, the line follows it at the new width, and stays
        # editable.
        letters = ("abcdefghijklmnopqrstuvwxy" * 4)
        line = "<" + letters + ">"
        for before, after in [(80, 50), (50, 80)]:
            with self.subTest(f"{before} to {after} columns"):
                pane = support.TmuxPane([DRIVER, "run:printf 'one\\ntwo\\nthree\\n'",
                                         f"text:{PROMPT}", "line:200"], (10, before))
                self.addCleanup(pane.close)
                type_keys(pane, pane.pid, [letters.encode()], pane.ended)
                pane.resize(after)
                rows = ["one", "two", "three"] + wrapped(PROMPT + letters, after)
                wait_until(lambda: pane.rows()[:len(rows)] == rows and waits_for_a_key(pane.pid),
                           f"the line drawn again at {after} columns: {pane.rows()}")
                type_keys(pane, pane.pid, [HOME, b"<", END, b">", ENTER], pane.ended)
                wait_until(pane.ended, "the program ends")
                rows = (["one", "two", "three"] + wrapped(PROMPT + line, after) +
                        wrapped(f"line +{len(line)} [{line}]", after))
                self.assertEqual(pane.rows()[:len(rows)], rows)

    def test_keys_typed_ahead_are_keys_and_the_prompt_stays(self):
        # Typed while the program is busy, before its prompt: the terminal
        # echoes them; the read takes them as keys and draws the line below.
        for ahead, rest, line in [
                (b"hello", [BACKSPACE, HOME, b"X"], "Xhell"),
                (b"ab" + LEFT + b"c", [b"d"], "acdb"),
        ]:
            with self.subTest(line):
                term = self.start(["run:sleep 0.3", "text:Name? ", "line:80"])
                term.type(ahead)
                term.expect(b"Name? ")
                self.type_keys(term, rest + [ENTER])
                self.assertEqual(term.finish(), 0)
                self.assertEqual(self.received(term), [line.encode()])
                echo = ahead.replace(b"\x1b", b"^[").decode()
                self.assertEqual(self.screen(term)[:3],
                                 [echo + "Name?", line, f"line +{len(line)} [{line}]"])

    def test_output_not_written_through_the_library_keeps_the_prompt(self):
        # A child writes between the prompt and the read, on 20 columns:
        # the line starts where the child's output left the cursor (on the
        # next row; there after text that makes the line end at the right
        # margin), and Home, Backspace and the keys after them stay on the
        # line's rows.
        keys = [b"abcdefghijklmnop", HOME, BACKSPACE, b"X", END, BACKSPACE, ENTER]
        line = "Xabcdefghijklmno"
        for child, rows in [
                ("from a child\\n", ["Name: from a child", line]),
                ("from a child\\nok: ", ["Name: from a child", "ok: " + line]),
        ]:
            with self.subTest(child):
                term = self.start(["text:Name: ", f"run:printf '{child}'", "line:80"],
                                  size=(10, 20))
                self.type_keys(term, keys)
                self.assertEqual(term.finish(), 0)
                self.assertEqual(self.received(term), [line.encode()])
                result = wrapped(f"line +{len(line)} [{line}]", 20)
                self.assertEqual(self.screen(term)[:len(rows) + 2], rows + result)

    def test_the_cursor_question_leaves_no_answer_behind(self):
        # On a terminal that does not answer by itself, the test answers
        # (the cursor's true place after "> abc": row 1, column 6) once Left
        # needs the line's start, or never. Keys typed around the answer are
        # keys; an answer that comes late, twice or malformed is never a
        # key, never shown, and never left for the next reader (a program
        # run right after the read, which prints what waits as octal bytes).
        answer = b"\x1b[1;6R"
        late = object()  # the answer once the editor has drawn the line's end
        given_up = object()  # the answer once the editor has stopped waiting for it
        for name, reply, asked in [
                ("answered at once, keys around it", b"x" + answer + ENTER, 1),
                ("answered late, while the line is edited", given_up, 1),
                ("answered twice", answer + answer + b"x" + ENTER, 1),
                ("never answered", b"x" + ENTER, 1),
                ("malformed", b"\x1b[1;R" + b"x" + ENTER, 1),
                ("answered after Enter", late, 1),
        ]:
            with self.subTest(name):
                term = self.start([f"text:{PROMPT}", "line:80", NEXT_READER, f"text:{PROMPT}",
                                   "line:80"], answers=False)
                self.type_keys(term, [b"abc"])
                term.type(LEFT)
                term.wait_until(lambda screen: support.QUESTION in term.seen, "the question")
                if reply is given_up:
                    asked_at = len(term.seen)
                    term.wait_until(lambda screen: b"\x1b[1D" in term.seen[asked_at:],
                                    "the cursor moved without the answer")
                    term.type(answer + b"x" + ENTER)
                elif reply is late:
                    term.type(b"x" + ENTER)
                    asked_at = len(term.seen)
                    term.wait_until(lambda screen: b"\r\n" in term.seen[asked_at:],
                                    "the line handed over")
                    term.type(answer)
                else:
                    term.type(reply)
                # Keys typed before the read has ended are the next reader's
                # (the program run after it), as on any terminal, and keys
                # just typed may not have reached the editor yet while it
                # still waits in its read: the next line is typed at its
                # prompt.
                term.wait_until(lambda screen: screen.count(PROMPT.encode()) == 2,
                                "the next line's prompt")
                self.type_keys(term, [b"d", ENTER])
                self.assertEqual(term.finish(), 0)
                self.assertEqual(self.received(term), [b"abxc", b"d"])
                self.assertEqual(term.seen.count(support.QUESTION), asked)
                self.assertEqual(self.screen(term)[:5],
                                 [PROMPT + "abxc", "line +4 [abxc]", PROMPT + "d", "line +1 [d]",
                                  ""])

    def test_a_terminal_that_never_answers_is_never_asked_while_text_is_typed(self):
        # Text typed at the end of the line, a control character, a
        # combining mark and Enter: nothing needs the line's start.
        term = self.start([f"text:{PROMPT}", "line:80"] * 2, answers=False)
        self.type_keys(term, [b"Bob", ENTER, b"e\xcc\x81\x01", ENTER])
        self.assertEqual(term.finish(), 0)
        self.assertEqual(self.received(term), [b"Bob", "e\u0301\x01".encode()])
        self.assertNotIn(support.QUESTION, term.seen)

    def test_with_echo_off_keys_with_no_character_never_reach_the_line(self):
        term = self.start(["mode:3", "line:80"])
        term.wait_for_flag(termios.ICANON, on=False)
        self.type_keys(term, [b"pass", LEFT, posix_bytes("LinuxF1"), b"word", ENTER])
        self.assertEqual(term.finish(), 0)
        self.assertEqual(self.received(term), [b"password"])
        self.assertEqual(self.screen(term)[0], "line +8 [password]")

    def test_history(self):
        term = self.start([f"text:{PROMPT}", "line:20"] * 2 +
                          # a password: echo off, never stored
                          ["mode:3", "line:20", "mode:7"] +
                          [f"text:{PROMPT}", "line:20"] * 2 +
                          # a line cut short by the program, stored whole
                          [f"text:{PROMPT}", "line:4"] +
                          [f"text:{PROMPT}", "line:20"] * 5)
        self.type_keys(term, [b"first", ENTER, b"second", ENTER])
        term.wait_for_flag(termios.ECHO, on=False)
        support.type_and_wait(term, b"secret" + ENTER)
        self.type_keys(term, [UP, ENTER])  # the last line with echo on
        self.type_keys(term, [ENTER])  # an empty line, never stored
        self.type_keys(term, [b"abcdefgh", ENTER])
        self.type_keys(term, [UP, ENTER])
        self.type_keys(term, [UP, UP, UP, ENTER])
        self.type_keys(term, [PAGE_UP, DOWN, ENTER])
        self.type_keys(term, [b"a", F8, ENTER])  # the newest line starting with "a"
        self.type_keys(term, [b"f", F8, ENTER])
        self.assertEqual(term.finish(), 0)
        self.assertEqual(self.received(term),
                         [b"first", b"second", b"secret", b"second", b"", b"abc", b"abcdefgh",
                          b"first", b"second", b"abcdefgh", b"first"])
        # The password shows only in what the program writes.
        self.assertEqual([row for row in self.screen(term) if "secret" in row],
                         ["line +6 [secret]"])


if __name__ == "__main__":
    unittest.main()
