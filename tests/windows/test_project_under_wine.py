"""Project.exe run under Wine: its exit status, what it shows, and the
value of `total` when it calls ExitProcess."""
import os
import re
import unittest

import skips
from wine import OBJDUMP, PROBE, PROJECT, Pane, run_wine, symbols, tool, windows_path


class ProjectUnderWineTest(unittest.TestCase):
    def test_exits_with_status_zero_and_writes_nothing(self):
        status, out, err = run_wine([PROJECT])
        self.assertEqual(status, 0)
        self.assertEqual(out, b"")
        self.assertEqual(err, b"")

    def test_reads_nothing_from_its_input(self):
        read_end, write_end = os.pipe()
        os.write(write_end, b"waiting bytes\n")
        os.close(write_end)
        try:
            status = run_wine([PROJECT], stdin=read_end)[0]
            left = os.read(read_end, 100)
        finally:
            os.close(read_end)
        self.assertEqual(status, 0)
        self.assertEqual(left, b"waiting bytes\n")

    def test_shows_nothing_on_the_console(self):
        with Pane(PROJECT, []) as pane:
            rows, status = pane.wait_for_exit()
        self.assertEqual(rows, [])
        self.assertEqual(status, 0)

    @skips.applies(PROBE, "the exit probe, which needs a C runtime")
    def test_total_is_eleven_when_exit_process_is_called(self):
        # The probe debugs Project: it reads `total` at the loader's stop
        # before the entry runs, and at a breakpoint on the ExitProcess that
        # the loader bound into Project's import slot.
        base = int(re.search(r"^ImageBase\s+([0-9a-fA-F]+)", tool(OBJDUMP, "-p", PROJECT),
                             re.M).group(1), 16)
        found = symbols(PROJECT)
        status, out, err = run_wine([PROBE, windows_path(PROJECT), hex(found["total"] - base),
                                     hex(found["__imp_ExitProcess"] - base)])
        report = out.decode()
        self.assertEqual(status, 0, report + err.decode())
        self.assertEqual(report.splitlines(),
                         ["at load: 0", "at call: 11 argument: 0", "exit status: 0"])


if __name__ == "__main__":
    unittest.main()
