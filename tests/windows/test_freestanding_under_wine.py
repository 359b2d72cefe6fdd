"""The program with no C runtime (freestanding_program.cpp) under Wine, on
a console: every public operation of the library, through the real
kernel services."""
import unittest

from wine import FREESTANDING, Pane


class FreestandingProgramUnderWineTest(unittest.TestCase):
    def test_every_operation_works_on_a_real_console(self):
        with Pane(FREESTANDING, []) as pane:
            pane.wait_until_console_ready()
            pane.wait_for(lambda rows: rows[-1:] == ["line?"], "the line prompt")
            # Longer than the buffer of 8: 7 characters kept, the rest
            # discarded through the line break.
            pane.type_line("abcdefghijkl")
            pane.wait_for(lambda rows: rows[-1:] == ["int?"], "the integer prompt")
            pane.type_line("  -123")
            rows, status = pane.wait_for_exit()
        self.assertEqual(rows, [
            "fifteen operations",
            "-9223372036854775808 +11 34 1234 89ABCDEF 00000000DEADBEEF",
            "line? abcdefghijkl",
            "[abcdefg] +7",
            "int?   -123",
            "-123 ok",
            "checks +0",
        ])
        self.assertEqual(status, 0)


if __name__ == "__main__":
    unittest.main()
