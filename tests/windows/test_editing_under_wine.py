"""The table of editing keys (tests/shared/editing_keys.py) typed into the
Windows build of the console driver under Wine's console in tmux, for the
rows whose keys Wine's console implements: the same lines as on a POSIX
terminal. Keys are typed apart, as a person types them: each text is
waited for on the screen before the next key. Also the library's discard
with line input off, which is the same on both platforms."""
import unittest

from editing_keys import KEYS, TABLE
from wine import DRIVER, Pane

PROMPT = "> "


def type_keys(pane, keys):
    for key in keys:
        if key in KEYS and KEYS[key][1].startswith("\x1b"):
            pane.type_text(KEYS[key][1])  # the sequence itself
        elif key in KEYS:
            pane.press(KEYS[key][1])
        else:
            pane.type_text(key)
            pane.wait_for(lambda rows, text=key: any(text in row for row in rows),
                          f"the text {key!r} on the screen")


class EditingKeysUnderWine(unittest.TestCase):
    def run_session(self, lines):
        """Types the lines (lists of keys) into a driver reading as many;
        returns the lines it received."""
        args = [f"text:{PROMPT}", "line:80"] * len(lines)
        with Pane(DRIVER, args) as pane:
            pane.wait_until_console_ready()
            for number, keys in enumerate(lines, 1):
                type_keys(pane, keys)
                pane.wait_for(lambda rows, n=number: sum(r.startswith("line +") for r in rows) >= n,
                              f"line {number} received")
            rows, status = pane.wait_for_exit()
        self.assertEqual(status, 0)
        return [row[row.index("[") + 1:-1] for row in rows if row.startswith("line +")], rows

    def test_key_table(self):
        for row in TABLE:
            if not row.wine:
                continue
            with self.subTest(row.name):
                received, rows = self.run_session([row.keys])
                self.assertEqual(received, [row.line])
                self.assertIn(PROMPT + row.line, rows, "the line as shown")

    def test_line_input_off_hands_over_a_burst_with_nothing_discarded(self):
        # A read of two bytes with line input off keeps one; there is no
        # typed line to discard, so the next read gets what follows, and
        # Enter (a CR with line input off) is never needed.
        with Pane(DRIVER, ["line:80", "mode:1", "bytes:2", "bytes:80", "mode:7"]) as pane:
            pane.wait_until_console_ready()
            pane.type_text("first")
            pane.wait_for(lambda rows: any("first" in row for row in rows), "the first line")
            pane.type_text("\rxyz")  # Enter, and three keys waiting for the reads
            rows, status = pane.wait_for_exit()
        self.assertEqual(rows, ["first", "line +5 [first]", "bytes +1 78", "bytes +1 7A"])
        self.assertEqual(status, 0)

    def test_history(self):
        received, _ = self.run_session([["first", "Enter"], ["second", "Enter"],
                                        ["Up", "Up", "Enter"], ["Up", "Enter"]])
        self.assertEqual(received, ["first", "second", "first", "first"])


if __name__ == "__main__":
    unittest.main()
