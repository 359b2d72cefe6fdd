"""The console on a real pseudo-terminal: the terminal's own echo and line
editing, Ctrl+D, and its settings left as they were."""
import os
import re
import select
import signal
import subprocess
import termios
import time
import unittest

import skips

from cases import CASES, FORMAT, STARTING_MODE
import support
from support import (DRIVER, Terminal, check_memcheck, process_state, type_and_wait,
                     wait_until)

EOF_KEY = b"\x04"



def children(pid):
    """The processes whose parent is `pid`."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    if int(stat.read().rsplit(")", 1)[1].split()[1]) == pid:
                        found.append(int(entry))
            except (FileNotFoundError, ProcessLookupError):
                pass
    return found


def reads(args):
    return sum(1 for a in args if a == "int" or a.startswith("line:"))


class TerminalTest(unittest.TestCase):
    def start(self, args, job=False, term="xterm"):
        term = Terminal([DRIVER] + args, job=job, term=term)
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
                    # Keys are typed once the read waits, as a person types
                    # them: a key that arrives as a read takes the terminal
                    # may be echoed twice.
                    if line is not None or case.eof:
                        support.wait_until(
                            lambda: support.waiting_in(term.proc.pid, support.WAITS),
                            "the program waits for input")
                    if line is not None:
                        term.type(line.encode("latin-1") + b"\r")
                        screen += line.encode("latin-1") + b"\r\n"
                    elif case.eof:
                        term.type(EOF_KEY * (reads(case.args) - len(case.typed())))
                    screen += out
                    term.expect(screen)
                self.assertEqual(term.finish(), 0)
                self.assertEqual(term.screen(), screen)

    def test_a_terminal_that_cannot_move_its_cursor_keeps_its_own_line_input(self):
        # TERM dumb, unknown or empty: no line editor, so the terminal's own
        # line input reads the line, and a cursor key's bytes stay in it.
        for name in ["dumb", "unknown", ""]:
            with self.subTest(TERM=name):
                term = self.start(["line:20"], term=name)
                support.wait_until(lambda: support.waiting_in(term.proc.pid, support.WAITS),
                                   "the program waits for input")
                self.assertTrue(term.settings()[3] & termios.ICANON, "the terminal's line input")
                term.type(b"ab\x1b[Dc\r")
                term.expect(b"line +6 [ab\x1b[Dc]\r\n")
                self.assertEqual(term.finish(), 0)

    def test_settings_unchanged_by_a_discarded_line(self):
        # The terminal's own line editing: settings looked at while it waits.
        term = self.start(["line:4", "line:4"], term="dumb")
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

    def test_mode_flags_become_terminal_settings(self):
        # The terminal's own line editing: settings looked at while it waits.
        term = self.start(["mode:3", "line:20", f"mode:{STARTING_MODE}", "line:20"], term="dumb")
        term.wait_for_flag(termios.ECHO, on=False)
        term.type(b"secret\r")  # echo off, line editing on
        term.expect(b"line +6 [secret]\r\n")
        term.wait_for_flag(termios.ECHO, on=True)
        term.type(b"seen\r")
        term.expect(b"seen\r\nline +4 [seen]\r\n")
        self.assertEqual(term.finish(), 0)
        self.assertEqual(term.screen(), b"line +6 [secret]\r\nseen\r\nline +4 [seen]\r\n")

    def test_mode_zero_hands_over_each_key_at_once(self):
        term = self.start(["mode:0", "line:3", "line:3", f"mode:{STARTING_MODE}"])
        term.wait_for_flag(termios.ICANON, on=False)
        term.type(b"q")  # no Enter: a read returns as soon as a key is there
        term.expect(b"line +1 [q]\r\n")
        # Between reads the terminal is as the program found it: the next
        # key goes to the next read once that read has taken the terminal.
        term.wait_for_flag(termios.ICANON, on=False)
        term.type(b"\r")  # Enter is a lone CR with line input off
        term.expect(b"line +1 [\r]\r\n")
        self.assertEqual(term.finish(), 0)
        self.assertEqual(term.settings_after_exit, term.initial_settings)

    def test_exit_process_puts_the_terminal_back(self):
        term = self.start(["mode:0", "exit:3"])
        self.assertEqual(term.finish(), 3)
        self.assertEqual(term.settings_after_exit, term.initial_settings)

    def test_terminating_signal_puts_the_terminal_back(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT, signal.SIGPIPE):
            with self.subTest(signal=sig.name):
                term = self.start(["mode:0", "line:5"])  # waits for a key
                term.wait_for_flag(termios.ICANON, on=False)
                term.proc.send_signal(sig)
                self.assertEqual(term.finish(), -sig)
                self.assertEqual(term.settings_after_exit, term.initial_settings)

    def test_a_long_line_ended_by_ctrl_d_ends_with_enter(self):
        # Ctrl+D in the middle of a line hands the terminal's line over
        # without its end; the line still ends where Enter is pressed, and
        # Enter keeps working while its rest is discarded.
        term = self.start(["line:5", "line:10"])
        type_and_wait(term, b"abcdefgh" + EOF_KEY)
        term.type(b"ij\r")
        term.expect(b"line +4 [abcd]\r\n")
        term.type(b"next\r")
        term.expect(b"line +4 [next]\r\n")
        self.assertEqual(term.finish(), 0)
        self.assertEqual(term.settings_after_exit, term.initial_settings)

    def test_a_line_ended_by_ctrl_d_twice_is_the_last_line(self):
        term = self.start(["line:5", "line:5", "line:5"])
        type_and_wait(term, b"abcdefgh" + EOF_KEY)
        term.type(EOF_KEY)
        term.expect(b"line +4 [abcd]\r\nline +0 []\r\n")
        term.type(b"xy\r")
        term.expect(b"line +2 [xy]\r\n")
        self.assertEqual(term.finish(), 0)

    def test_a_paste_of_many_lines_into_a_small_buffer(self):
        # Every pasted line is longer than the buffer, so every read
        # discards a rest while more of the paste keeps arriving. Standard
        # output is a pipe, so that the echo does not mix with the results.
        # The line editor is on (TERM=xterm): the paste is drawn as it comes,
        # each line once, never redrawn key by key.
        count = 2000
        master, slave = os.openpty()
        before = termios.tcgetattr(master)
        proc = support.start([DRIVER] + ["line:5"] * count, stdin=slave, stdout=subprocess.PIPE,
                             start_new_session=True, env=dict(os.environ, TERM="xterm"))
        os.close(slave)
        self.addCleanup(os.close, master)
        paste = b"".join(b"%04dxyz\r" % i for i in range(count))
        expected = [b"%04d" % i for i in range(count)]
        out = echo = b""
        os.set_blocking(master, False)
        deadline = time.monotonic() + (600 if support.MEMCHECK else 120)
        try:
            while len(re.findall(rb"line ", out)) < count:
                self.assertLess(time.monotonic(), deadline,
                                f"{len(re.findall(rb'line ', out))} of {count} lines came")
                wants_write = [master] if paste else []
                readable, writable, _ = select.select([master, proc.stdout], wants_write, [], 0.2)
                if master in readable:
                    try:
                        echo += os.read(master, 65536)
                    except OSError:
                        pass
                if proc.stdout in readable:
                    chunk = os.read(proc.stdout.fileno(), 65536)
                    self.assertTrue(chunk, f"output ended early: {out[-200:]!r}")
                    out += chunk
                if master in writable and paste:
                    paste = paste[os.write(master, paste[:23]):]
            out += proc.communicate(timeout=30)[0]
            self.assertEqual(proc.returncode, 0)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
                check_memcheck(proc, report=False)
        check_memcheck(proc)
        self.assertEqual(re.findall(rb"line \+\d+ \[(.*?)\]\r\n", out), expected)
        self.assertEqual(len(out), len(b"line +4 [0000]\r\n") * count)
        self.assertEqual(termios.tcgetattr(master), before)
        # Each line shown once, its 7 bytes and a line break (9 bytes), as a
        # rule: a line that arrives partly while the terminal is the
        # program's is shown by both echoes, so up to twice that is allowed.
        # A line drawn again with each key takes over six times as much.
        self.assertLessEqual(len(echo.replace(b"\r\r\n", b"\r\n")), 2 * 9 * count)

    def test_the_programs_own_echo_setting_is_kept(self):
        # The program turns echo off and on itself (through a child, as
        # stty does) around lines too long for the buffer. Each setting is
        # looked at while the program waits for a line, never while its
        # child may be changing it.
        term = self.start(["run:stty -echo", "line:4", "line:4", "run:stty echo",
                           "line:4", "line:4"], term="dumb")
        term.wait_for_flag(termios.ECHO, on=False)
        term.type(b"secret1\r")
        term.expect(b"line +3 [sec]\r\n")
        self.assertFalse(term.settings()[3] & termios.ECHO, "echo stays off")
        term.type(b"secret2\r")
        term.expect(b"line +3 [sec]\r\nline +3 [sec]\r\n")
        term.wait_for_flag(termios.ECHO, on=True)
        term.type(b"public\r")
        term.expect(b"public\r\nline +3 [pub]\r\n")
        self.assertTrue(term.settings()[3] & termios.ECHO, "echo stays on")
        term.type(b"ok\r")
        term.expect(b"ok\r\nline +2 [ok]\r\n")
        self.assertEqual(term.finish(), 0)
        self.assertNotIn(b"secret", term.screen())

    @skips.applies(not support.MEMCHECK, "valgrind does not stop a program on a stop signal")
    def test_stop_and_continue_with_line_input_off(self):
        for sig in (signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU):
            with self.subTest(signal=sig.name):
                term = self.start(["mode:0", "line:3", f"mode:{STARTING_MODE}"], job=True)
                term.wait_for_flag(termios.ICANON, on=False)
                term.proc.send_signal(sig)
                wait_until(lambda: process_state(term.proc.pid) == "T", "the program stops")
                self.assertEqual(term.settings(), term.initial_settings, "put back while stopped")
                term.proc.send_signal(signal.SIGCONT)
                term.wait_for_flag(termios.ICANON, on=False)
                term.type(b"q")
                term.expect(b"line +1 [q]\r\n")
                self.assertEqual(term.finish(), 0)
                self.assertEqual(term.settings_after_exit, term.initial_settings)

    @skips.applies(not support.MEMCHECK, "valgrind does not stop a program on a stop signal")
    def test_stop_and_continue_while_a_line_is_edited(self):
        # Stopped, the program puts the terminal back; continued, it takes
        # it again and draws the line being edited on a row of its own.
        term = self.start(["text:> ", "line:20"], job=True)
        term.wait_for_flag(termios.ICANON, on=False)
        term.type(b"ab")
        term.expect(b"> ab")
        term.proc.send_signal(signal.SIGTSTP)
        wait_until(lambda: process_state(term.proc.pid) == "T", "the program stops")
        self.assertEqual(term.settings(), term.initial_settings, "put back while stopped")
        term.proc.send_signal(signal.SIGCONT)
        term.wait_for_flag(termios.ICANON, on=False)
        term.expect(b"> ab\r\nab")
        term.type(b"c\r")
        term.expect(b"line +3 [abc]\r\n")
        self.assertEqual(term.finish(), 0)
        self.assertEqual(term.settings_after_exit, term.initial_settings)

    def test_a_nul_typed_ahead_is_kept(self):
        # Ctrl+Space while the program is busy, before its read.
        term = self.start(["run:sleep 0.3", "bytes:20"])
        term.type(b"a\x00b")
        term.wait_for_flag(termios.ICANON, on=False)
        wait_until(lambda: support.waiting_in(term.proc.pid, support.WAITS), "the read waits")
        term.type(b"\r")
        term.expect(b"bytes +3 610062\r\n")
        self.assertEqual(term.finish(), 0)

    def test_a_read_only_terminal_is_drawn_on(self):
        # Standard input opened for reading only (`prog < /dev/tty`): the
        # line is drawn on the terminal opened for writing.
        term = Terminal([DRIVER, "text:Name? ", "bytes:20"], read_only_input=True)
        self.addCleanup(term.kill)
        term.wait_for_flag(termios.ICANON, on=False)
        for key in (b"hello", b"\x1b[D", b"X", b"\r"):
            type_and_wait(term, key) if key != b"\r" else term.type(key)
        term.expect(b"bytes +6 68656C6C586F\r\n")
        self.assertEqual(term.finish(), 0)
        # Keys that came while the editor asked where the cursor is are
        # drawn together: "hellXo" or "hello" first.
        self.assertIn(b"Name? hell", term.screen())
        self.assertIn(b"\r\nbytes", term.screen(), "Enter starts a new line")

    @skips.applies(not support.MEMCHECK, "the program is started by a shell, not under valgrind")
    def test_started_in_the_background_then_brought_to_the_foreground(self):
        # In an interactive shell: a read started in the background stops
        # the job, as a terminal read does, and takes the terminal only once
        # `fg` brings it to the foreground. Stopped by Ctrl+Z and continued
        # in the background with `bg`, it stops again, and draws its line
        # again once in the foreground.
        shell = Terminal(["env", "PS1=$ ", "bash", "--norc", "--noprofile", "-i"],
                         preexec_fn=support.controlling_terminal)
        self.addCleanup(shell.kill)
        shell.expect(b"$ ")
        shell.type(f"{DRIVER} text:Name? bytes:20 &\r".encode())
        wait_until(lambda: children(shell.proc.pid), "the job started")
        job = children(shell.proc.pid)[0]
        stopped = lambda: process_state(job) == "T"  # noqa: E731
        wait_until(stopped, "the job stopped by its read")
        shell.type(b"fg\r")
        wait_until(lambda: support.waiting_in(job, support.WAITS), "the job reads")
        shell.type(b"hello\x1b[DX")  # Left
        shell.expect(b"Xo")  # drawn by the editor, never echoed by the terminal
        shell.type(b"\x1a")  # Ctrl+Z
        wait_until(stopped, "the job stopped by Ctrl+Z")
        shell.expect(b"$ ")
        shell.type(b"bg\r")
        shell.expect(b"&\r\n")

        def stopped_again():
            # Asked of the shell, which has marked the job running.
            seen = len(shell.seen)
            shell.type(b"jobs\r")
            shell.wait_until(lambda screen: shell.seen[seen:].endswith(b"$ "), "the prompt")
            return b"Stopped" in shell.seen[seen:]
        wait_until(stopped_again, "the job stopped again by its read in the background")
        shell.type(b"fg\r")
        shell.expect(b"hellXo")
        shell.type(b"!\r")
        shell.expect(b"bytes +7 68656C6C58216F\r\n")  # ! before the o, where the cursor was
        shell.type(b"exit\r")
        shell.finish()


if __name__ == "__main__":
    unittest.main()
