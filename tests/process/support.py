"""Helpers for the whole-process tests: the programs under test, pipes and
pseudo-terminals."""
import os
import select
import shutil
import subprocess
import termios
import time

PROJECT = os.environ.get("PROJECT_EXE", "")
DRIVER = os.environ.get("DRIVER_EXE", "")
SANITIZED = os.environ.get("SANITIZED", "0") in ("1", "ON", "TRUE", "true")


def run_piped(args, stdin=b"", timeout=60):
    """Runs a program with pipes for all three streams; returns the result."""
    return subprocess.run(args, input=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=timeout)


def have(tool):
    return shutil.which(tool) is not None


class Terminal:
    """A program on a fresh pseudo-terminal, with its standard streams on
    the terminal's slave side; the test types into the master side."""

    def __init__(self, args):
        self.master, slave = os.openpty()
        self.initial_settings = termios.tcgetattr(self.master)
        self.proc = subprocess.Popen(args, stdin=slave, stdout=slave, stderr=slave,
                                     start_new_session=True)
        os.close(slave)
        self.seen = b""

    def settings(self):
        # The master side reports the terminal's settings.
        return termios.tcgetattr(self.master)

    def type(self, data):
        os.write(self.master, data)

    def _read_some(self, wait):
        ready, _, _ = select.select([self.master], [], [], wait)
        if not ready:
            return False
        try:
            chunk = os.read(self.master, 4096)
        except OSError:  # the slave side is gone
            return False
        if not chunk:
            return False
        self.seen += chunk
        return True

    def expect(self, text, timeout=10):
        """Waits until the screen (CR CR LF folded to CR LF) holds `text`."""
        deadline = time.monotonic() + timeout
        while text not in self.screen():
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"{text!r} never appeared; screen: {self.screen()!r}")
            self._read_some(min(left, 0.2))

    def screen(self):
        return self.seen.replace(b"\r\r\n", b"\r\n")

    def finish(self, timeout=10):
        """Waits for the program to end; returns its exit status."""
        deadline = time.monotonic() + timeout
        while self.proc.poll() is None and time.monotonic() < deadline:
            self._read_some(0.05)
        while self._read_some(0.05):
            pass
        status = self.proc.wait(timeout=max(0.1, deadline - time.monotonic()))
        self.settings_after_exit = termios.tcgetattr(self.master)
        os.close(self.master)
        return status

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
