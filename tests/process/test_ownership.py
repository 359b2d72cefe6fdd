"""The terminal is the program's between reads: the stand-in takes it only
while a read waits, puts back exactly what it found, and a signal that ends
the process while a read waits puts it back first. Each case here is a
fault of the stand-in that kept the terminal longer or elsewhere."""
import resource
import signal
import termios
import unittest

import skips

import support
from support import DRIVER, Terminal

RAW_AT_START = 'stty raw; exec "$0" "$@"'


def no_core_files():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))



class TerminalOwnership(unittest.TestCase):
    def start(self, args, **options):
        term = Terminal(args, **options)
        self.addCleanup(term.kill)
        return term

    def test_line_input_off_gives_no_bytes_for_a_key_with_no_character(self):
        # As on Windows: an arrow key is read whole and gives nothing, after
        # a key in the same burst and before one; a lone Esc is a character.
        # With line input off Enter (a CR) is never needed.
        term = self.start([DRIVER, "mode:0", "bytes:2", "bytes:2", "bytes:2", "mode:7"])
        term.wait_for_flag(termios.ICANON, on=False)
        term.type(b"a\x1b[A")
        term.expect(b"bytes +1 61\r\n")
        term.type(b"\x1b[1;5D\x1bOPb")
        term.expect(b"bytes +1 62\r\n")
        term.type(b"\x1b")
        term.expect(b"bytes +1 1B\r\n")
        self.assertEqual(term.finish(), 0)

    def test_a_signal_that_ends_the_process_during_a_read_puts_the_terminal_back(self):
        signals = [signal.SIGALRM, signal.SIGABRT, signal.SIGSEGV, signal.SIGUSR1,
                   signal.SIGXCPU, signal.SIGVTALRM, signal.SIGRTMIN + 2]
        if support.SANITIZED or support.MEMCHECK:
            # AddressSanitizer and valgrind handle SIGSEGV themselves: the
            # sanitizer's handler is not the default, so the stand-in leaves
            # it alone, and under valgrind a SIGSEGV sent during a read has
            # been seen not to end the program within the deadline. Only
            # the plain run sends it.
            signals.remove(signal.SIGSEGV)
        for sig in signals:
            with self.subTest(signal=sig):
                term = self.start([DRIVER, "mode:3", "line:20"], preexec_fn=no_core_files)
                term.wait_for_flag(termios.ECHO, on=False)
                term.proc.send_signal(sig)
                self.assertEqual(term.finish(), -sig)
                self.assertEqual(term.settings_after_exit, term.initial_settings)

    def test_a_disposition_changed_between_reads_is_looked_at_again(self):
        # The signal's disposition at the first read is the program's own;
        # set back to the default before the second read, the signal ends
        # the process during it, and the terminal is put back first.
        for before in ("catch", "ignore"):
            with self.subTest(before=before):
                term = self.start([DRIVER, f"signal:{signal.SIGINT}:{before}", "line:5",
                                   f"signal:{signal.SIGINT}:default", "line:5"])
                term.wait_for_flag(termios.ICANON, on=False)
                term.type(b"a\r")
                term.expect(b"line +1 [a]\r\n")
                term.wait_for_flag(termios.ICANON, on=False)
                term.proc.send_signal(signal.SIGINT)
                self.assertEqual(term.finish(), -signal.SIGINT)
                self.assertEqual(term.settings_after_exit, term.initial_settings)

    def test_a_mode_applies_only_while_its_read_waits(self):
        # A child started after a read with line input off finds the
        # terminal as it was before that read.
        term = self.start([DRIVER, "mode:0", "line:3",
                           "run:stty -a | grep -q -- -icanon && echo raw || echo canonical"])
        term.wait_for_flag(termios.ICANON, on=False)
        term.type(b"z")
        term.expect(b"line +1 [z]\r\n")
        self.assertEqual(term.finish(), 0)
        self.assertIn(b"\r\ncanonical\r\n", term.screen())

    def test_a_change_made_between_reads_is_kept(self):
        term = self.start([DRIVER, "mode:0", "line:2", "run:stty -echo", "mode:7"])
        term.wait_for_flag(termios.ICANON, on=False)
        term.type(b"a")
        term.expect(b"line +1 [a]\r\n")
        self.assertEqual(term.finish(), 0)
        self.assertFalse(term.settings_after_exit[3] & termios.ECHO, "echo stays off")

    @skips.applies(not support.MEMCHECK, "the program is started by a shell, not under valgrind")
    def test_a_terminal_raw_at_start_still_reads_lines_and_interrupts(self):
        # Enter gives CR on a raw terminal; it still ends the line, and
        # Ctrl+C still interrupts. What was found is put back: raw.
        for term_name in ("dumb", "xterm"):
            with self.subTest(TERM=term_name):
                term = self.start(["sh", "-c", RAW_AT_START, DRIVER, "line:10", "line:10"],
                                  term=term_name, preexec_fn=support.controlling_terminal)
                support.wait_until(lambda: support.waiting_in(term.proc.pid, support.WAITS),
                                   "the program waits on the raw terminal")
                term.type(b"abc\r")
                term.expect(b"line +3 [abc]")
                support.wait_until(lambda: support.waiting_in(term.proc.pid, support.WAITS),
                                   "the program waits for the second line")
                term.type(b"\x03")
                self.assertEqual(term.finish(), -signal.SIGINT)
                self.assertFalse(term.settings_after_exit[3] & termios.ICANON, "raw again")
                self.assertFalse(term.settings_after_exit[3] & termios.ISIG, "raw again")


if __name__ == "__main__":
    unittest.main()
