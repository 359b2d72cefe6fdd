"""The console on a real pseudo-terminal: the terminal's own echo and line
editing, Ctrl+D, and its settings left as they were."""
import signal
import termios
import time
import unittest

from cases import CASES, FORMAT
from support import DRIVER, Terminal

EOF_KEY = b"\x04"


def reads(args):
    return sum(1 for a in args if a == "int" or a.startswith("line:"))


class TerminalTest(unittest.TestCase):
    def start(self, args):
        term = Terminal([DRIVER] + args)
        self.addCleanup(term.kill)
        return term

    def test_table(self):
        for case in CASES:
            if case.pipe_only:
                continue
            with self.subTest(case.name):
                term = self.start(case.args)
                screen = b""
                for line, out in case.steps:
                    if line is not None:
                        term.type(line.encode("latin-1") + b"\r")
                        screen += line.encode("latin-1") + b"\r\n"
                    elif case.eof:
                        term.type(EOF_KEY * (reads(case.args) - len(case.typed())))
                    screen += out
                    term.expect(screen)
                self.assertEqual(term.finish(), 0)
                self.assertEqual(term.screen(), screen)

    def test_settings_unchanged_by_a_discarded_line(self):
        term = self.start(["line:4", "line:4"])
        before = term.initial_settings
        term.type(b"abcdefghij\r")
        term.expect(b"line +3 [abc]\r\n")
        self.assertEqual(term.settings(), before)
        term.type(b"xy\r")
        term.expect(b"line +2 [xy]\r\n")
        self.assertEqual(term.finish(), 0)

    def test_typed_ahead_lines_are_kept(self):
        term = self.start(["line:5", "line:10", "int"])
        term.type(b"abcdefgh\rnext\r42\r")
        term.expect(b"line +4 [abcd]\r\n")
        term.expect(b"line +4 [next]\r\n")
        term.expect(b"int +42 ok\r\n")
        self.assertEqual(term.finish(), 0)

    def test_line_editing_is_the_terminals(self):
        term = self.start(["line:20"])
        term.type(b"abx\x7fc\r")  # x erased before Enter
        term.expect(b"line +3 [abc]\r\n")
        self.assertEqual(term.finish(), 0)

    def test_ctrl_d_at_line_start_is_end_of_input_for_that_read(self):
        term = self.start(["line:10", "line:10"])
        term.type(EOF_KEY)
        term.expect(b"line +0 []\r\n")
        term.type(b"after\r")
        term.expect(b"line +5 [after]\r\n")
        self.assertEqual(term.finish(), 0)

    def test_message_starts_the_next_line(self):
        term = self.start(["int"])
        term.type(b"oops\r")
        term.expect(b"oops\r\n" + FORMAT)
        self.assertTrue(term.screen().startswith(b"oops\r\n" + FORMAT))
        self.assertEqual(term.finish(), 0)


    def wait_for_local_flag_off(self, term, flag, timeout=10):
        """Waits until the program has turned off a local flag of the terminal."""
        deadline = time.monotonic() + timeout
        while term.settings()[3] & flag:
            self.assertLess(time.monotonic(), deadline, f"flag {flag:#x} never went off")
            time.sleep(0.01)

    def wait_for_local_flag_on(self, term, flag, timeout=10):
        """Waits until the program has turned a local flag of the terminal
        back on: keys typed before that are handled without it."""
        deadline = time.monotonic() + timeout
        while not term.settings()[3] & flag:
            self.assertLess(time.monotonic(), deadline, f"flag {flag:#x} never came back")
            time.sleep(0.01)

    def wait_for_raw(self, term):
        self.wait_for_local_flag_off(term, termios.ICANON)

    def test_mode_flags_become_terminal_settings(self):
        term = self.start(["mode:3", "line:20", "mode:7", "line:20"])
        self.wait_for_local_flag_off(term, termios.ECHO)
        term.type(b"secret\r")  # echo off, line editing on
        term.expect(b"line +6 [secret]\r\n")
        self.wait_for_local_flag_on(term, termios.ECHO)
        term.type(b"seen\r")
        term.expect(b"seen\r\nline +4 [seen]\r\n")
        self.assertEqual(term.finish(), 0)
        self.assertEqual(term.screen(), b"line +6 [secret]\r\nseen\r\nline +4 [seen]\r\n")

    def test_mode_zero_hands_over_each_key_at_once(self):
        term = self.start(["mode:0", "line:3", "line:3", "mode:7"])
        self.wait_for_raw(term)
        term.type(b"q")  # no Enter: a read returns as soon as a key is there
        term.expect(b"line +1 [q]\r\n")
        term.type(b"\r")  # Enter is a lone CR with line input off
        term.expect(b"line +1 [\r]\r\n")
        self.assertEqual(term.finish(), 0)
        self.assertEqual(term.settings_after_exit, term.initial_settings)

    def test_exit_process_puts_the_terminal_back(self):
        term = self.start(["mode:0", "exit:3"])
        self.assertEqual(term.finish(), 3)
        self.assertEqual(term.settings_after_exit, term.initial_settings)

    def test_terminating_signal_puts_the_terminal_back(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT):
            with self.subTest(signal=sig.name):
                # Ctrl+D in the middle of a line hands over a line with no
                # break: the rest of it is discarded with line input off,
                # and the read then waits for a key.
                term = self.start(["line:5"])
                term.type(b"abcdefgh" + EOF_KEY)
                self.wait_for_raw(term)
                term.proc.send_signal(sig)
                self.assertEqual(term.finish(), -sig)
                self.assertEqual(term.settings_after_exit, term.initial_settings)


if __name__ == "__main__":
    unittest.main()
