"""The shared table of console cases (tests/shared/cases.py), run with the
Windows build of the console driver under Wine, in a terminal.

Each step's line is typed and Enter pressed once the output of the step
before it is on the screen. At the end the whole screen must be exactly the
rendering of what the case expects: each typed line as the console echoed
it (control characters in caret notation), then the bytes the program
wrote, and the shell's rc=0. Cases that need an end of input, or input only
a pipe can give, cannot run on a Windows console and are reported as
skipped. The driver runs twice: linked with the console services, and
with the stream services, which must leave a console's behaviour as it
is."""
import os
import re
import unittest

from cases import CASES
from wine import DRIVER, Pane, render


def echoed(line):
    """A typed line as Wine's console echoes it: a control character (a
    tab too) shows in caret notation, ^I for a tab; the program still gets
    the character itself."""
    return "".join("^" + chr(ord(c) + 64) if ord(c) < 32 else c for c in line).encode("latin-1")


def differs(rows, finished, want):
    """True when one of the first `finished` rows of the screen, which will
    not change any more, differs from the expected row at its place."""
    rows = rows + [""] * (finished - len(rows))  # finished empty rows were dropped
    return any(rows[i] != want[i] for i in range(min(finished, len(want))))


STREAMS_DRIVER = os.environ.get("STREAMS_DRIVER_EXE", "")


def run_case(test, case, driver):
    with Pane(driver, case.args) as pane:
        if case.typed():
            pane.wait_until_console_ready()
        shown = b""
        for number, (line, output) in enumerate(case.steps, 1):
            if line is not None:
                pane.type_line(line)
                shown += echoed(line) + b"\r\n"
            shown += output
            # Every row that the step completes must be on the screen before
            # the next line is typed.
            complete = render(shown[:shown.rfind(b"\n") + 1])
            pane.wait_for(lambda rows, want=complete: rows[:len(want)] == want,
                          f"step {number} (typed {line!r})",
                          diverged=lambda rows, finished, want=complete:
                          differs(rows, finished, want))
        rows, status = pane.wait_for_exit()
        test.assertEqual(rows, render(shown), f"case {case.name!r}: the screen")
        test.assertEqual(status, 0, f"case {case.name!r}: the exit status")


def _method(case):
    def test(self):
        run_case(self, case, self.driver)
    return test


class ConsoleCasesUnderWine(unittest.TestCase):
    driver = DRIVER


class PasteUnderWine(unittest.TestCase):
    def test_a_paste_of_many_lines_into_a_small_buffer(self):
        # Every pasted line is longer than the buffer: every read discards
        # a rest while more of the paste waits.
        count = 200
        with Pane(DRIVER, ["line:5"] * count) as pane:
            pane.wait_until_console_ready()
            pane.paste("".join(f"{i:04d}xyz\n" for i in range(count)))
            rows, status = pane.wait_for_exit(timeout=120)
        kept = [m.group(1) for row in rows if (m := re.fullmatch(r"line \+\d+ \[(.*)\]", row))]
        self.assertEqual(kept, [f"{i:04d}" for i in range(count)])
        self.assertEqual(status, 0)


# The cases that need an end of input, which a Windows console never
# gives, or input that only a pipe can give, are not made here.
for _case in (case for case in CASES if not (case.eof or case.pipe_only)):
    _name = "test_" + "".join(c if c.isalnum() else "_" for c in _case.name.lower())
    assert not hasattr(ConsoleCasesUnderWine, _name), f"two cases named {_case.name!r}"
    setattr(ConsoleCasesUnderWine, _name, _method(_case))


class ConsoleCasesWithTheStreamServices(ConsoleCasesUnderWine):
    driver = STREAMS_DRIVER


if __name__ == "__main__":
    unittest.main()
