"""Helpers for the whole-process tests: the programs under test, pipes and
pseudo-terminals.

With MEMCHECK=1 in the environment every program of the project runs under
valgrind's memcheck: any error or leak makes its exit status 99 and fails
the test that ran it, and so does any report that valgrind wrote (a program
that ends by a signal has no exit status of its own to show it). Memcheck
looks for memory errors, not at volume: the tests run the same cases, with
volumes cut down to what still crosses the buffers (volume()), and where a
case repeats over many equal inputs, over fewer of them."""
import fcntl
import os
import re
import select
import shutil
import struct
import subprocess
import tempfile
import termios
import threading
import time

PROJECT = os.environ.get("PROJECT_EXE", "")
DRIVER = os.environ.get("DRIVER_EXE", "")
SANITIZED = os.environ.get("SANITIZED", "0") in ("1", "ON", "TRUE", "true")
MEMCHECK = os.environ.get("MEMCHECK", "0") not in ("", "0")
VALGRIND = os.environ.get("VALGRIND", "valgrind")
MEMCHECK_STATUS = 99

# A pipe holds 64 KiB, and the stand-in reads input 64 KiB at a time.
BUFFER = 1 << 16


def volume(size):
    """A size of `size` bytes for a test of volume; under memcheck no more
    than BUFFER + 4 KiB, which is still more than a pipe or the input
    buffer holds."""
    return min(size, BUFFER + 4096) if MEMCHECK else size


def start(args, wrapper=(), **popen_options):
    """Starts a program of the project, as subprocess.Popen does: as it is,
    or under memcheck when MEMCHECK asks for it; `wrapper` (a tracer and
    its arguments) runs it either way. Call check_memcheck() on the
    process once it has ended.

    valgrind writes its report through a descriptor of its own, far above
    the standard ones, to a file: the program's standard streams are
    exactly what the test gave it (a closed one stays closed) and carry
    only what the program writes."""
    if not MEMCHECK:
        proc = subprocess.Popen(list(wrapper) + list(args), **popen_options)
        proc.memcheck_log = None
        return proc
    with tempfile.TemporaryFile() as log:
        fd = fcntl.fcntl(log.fileno(), fcntl.F_DUPFD, 100)
    try:
        proc = subprocess.Popen(
            list(wrapper) +
            [VALGRIND, "-q", f"--error-exitcode={MEMCHECK_STATUS}", "--leak-check=full",
             "--errors-for-leak-kinds=definite,indirect,possible", f"--log-fd={fd}"] + list(args),
            pass_fds=(fd,), **popen_options)
    except BaseException:
        os.close(fd)
        raise
    proc.memcheck_log = fd
    return proc


def check_memcheck(proc, report=True):
    """Fails if memcheck reported anything for the ended process; does
    nothing for a process run as it is. With report=False the report is
    only thrown away."""
    fd, proc.memcheck_log = proc.memcheck_log, None
    if fd is None:
        return
    os.lseek(fd, 0, os.SEEK_SET)
    chunks = []
    while chunk := os.read(fd, 65536):
        chunks.append(chunk)
    os.close(fd)
    text = b"".join(chunks).decode(errors="replace")
    if report and text.strip():
        raise AssertionError(f"memcheck reported for {proc.args}:\n{text}")


def run_piped(args, stdin=b"", timeout=60):
    """Runs a program with pipes for all three streams; returns the result."""
    proc = start(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    with proc:
        try:
            out, err = proc.communicate(stdin, timeout=timeout)
        except BaseException:
            proc.kill()
            check_memcheck(proc, report=False)
            raise
    check_memcheck(proc)
    return subprocess.CompletedProcess(proc.args, proc.returncode, out, err)


def have(tool):
    return shutil.which(tool) is not None


# The line editor's question for where the terminal's cursor is.
QUESTION = b"\x1b[6n"


class Terminal:
    """A program on a fresh pseudo-terminal, with its standard streams on
    the terminal's slave side; the test types into the master side."""

    def __init__(self, args, job=False, term="xterm", size=None, read_only_input=False,
                 answers=False, **popen_options):
        """With job=True the program runs as a job of this process's session,
        in a process group of its own, so that stop signals stop it (they
        are ignored in a session of its own, which no shell controls).
        `term` is the TERM the program sees: a terminal whose line can be
        edited (xterm), or one that cannot (dumb). `size` is (rows, columns).
        With read_only_input standard input is the terminal opened for
        reading only, as `< /dev/tty` opens it. With answers=True the
        terminal answers where its cursor is (ESC [ 6 n) as a terminal
        emulator does: what the program writes is read at once, in a
        thread, onto a pyte screen that answers; otherwise nothing
        answers and the program's question stays on the screen."""
        self.master, slave = os.openpty()
        if size is not None:
            fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", *size, 0, 0))
        self.initial_settings = termios.tcgetattr(self.master)
        session = {"process_group": 0} if job else {"start_new_session": True}
        env = dict(os.environ, TERM=term)
        stdin = os.open(os.ttyname(slave), os.O_RDONLY | os.O_NOCTTY) if read_only_input else slave
        self.proc = start(args, stdin=stdin, stdout=slave, stderr=slave, env=env, **session,
                          **popen_options)
        os.close(slave)
        if stdin != slave:
            os.close(stdin)
        self.seen = b""
        self._answering = None
        if answers:
            self._answer(*(size or (24, 80)))

    def _answer(self, rows, columns):
        import pyte  # only the tests that read the screen need it

        master = self.master

        class AnsweringScreen(pyte.Screen):
            def write_process_input(self, data):
                os.write(master, data.encode())

        self._screen = AnsweringScreen(columns, rows)
        stream = pyte.ByteStream(self._screen)
        self._arrived = threading.Condition()
        self._stop = False

        def read_all():
            while not self._stop:
                ready, _, _ = select.select([master], [], [], 0.05)
                if not ready:
                    continue
                try:
                    chunk = os.read(master, 4096)
                except OSError:  # the slave side is gone
                    chunk = b""
                with self._arrived:
                    if not chunk:
                        self._stop = True
                    else:
                        stream.feed(chunk)
                        self.seen += chunk
                    self._arrived.notify_all()

        self._answering = threading.Thread(target=read_all, daemon=True)
        self._answering.start()

    def _stop_answering(self):
        if self._answering is not None:
            self._stop = True
            self._answering.join()
            self._answering = None

    def resize(self, rows, columns):
        """Gives the terminal a new size: its foreground process group gets
        SIGWINCH."""
        if self._answering is not None:
            with self._arrived:
                self._screen.resize(rows, columns)
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def settings(self):
        # The master side reports the terminal's settings.
        return termios.tcgetattr(self.master)

    def type(self, data):
        os.write(self.master, data)

    def _read_some(self, wait):
        if self._answering is not None:
            # The thread reads; this waits for what it adds.
            with self._arrived:
                before = len(self.seen)
                self._arrived.wait_for(lambda: len(self.seen) > before or self._stop, wait)
                return len(self.seen) > before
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

    def wait_until(self, predicate, what, timeout=10):
        """Reads until predicate(screen) holds; fails naming `what` at the
        deadline."""
        deadline = time.monotonic() + timeout
        while not predicate(self.screen()):
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"{what} never appeared; screen: {self.screen()!r}")
            self._read_some(min(left, 0.2))

    def expect(self, text, timeout=10):
        """Waits until the screen (CR CR LF folded to CR LF) holds `text`."""
        self.wait_until(lambda screen: text in screen, repr(text), timeout)

    def wait_for_flag(self, flag, on, timeout=10):
        """Waits until the program has turned a local flag of the terminal
        (ICANON, ECHO) on or off: keys typed before that are handled the
        other way."""
        wait_until(lambda: bool(self.settings()[3] & flag) == on,
                   f"flag {flag:#x} turned {'on' if on else 'off'}", timeout)

    def screen(self):
        # A terminal shows no question for where its cursor is.
        return self.seen.replace(b"\r\r\n", b"\r\n").replace(QUESTION, b"")

    def finish(self, timeout=10):
        """Waits for the program to end; returns its exit status."""
        deadline = time.monotonic() + timeout
        while self.proc.poll() is None and time.monotonic() < deadline:
            self._read_some(0.05)
        while self._read_some(0.05):
            pass
        status = self.proc.wait(timeout=max(0.1, deadline - time.monotonic()))
        self._stop_answering()
        self.settings_after_exit = termios.tcgetattr(self.master)
        os.close(self.master)
        check_memcheck(self.proc)
        return status

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self._stop_answering()
        check_memcheck(self.proc, report=False)  # cut short by the kill


def controlling_terminal():
    """Makes the terminal on standard input the controlling one of the
    program's new session (a preexec_fn), so that its signal keys and job
    control reach the program."""
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


def wait_until(condition, what, timeout=30):
    """Waits until condition() holds; fails naming `what` at the deadline."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}: not within {timeout} s")
        time.sleep(0.01)


def process_state(pid):
    """The state letter of a process (R, S, T, Z ...), or None once gone."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]
    except FileNotFoundError:
        return None


# System call numbers on x86-64, as /proc/PID/syscall shows them.
READ, POLL, PPOLL = 0, 7, 271
# A terminal's line editor waits for a key in poll, a plain read in read.
WAITS = [READ, POLL, PPOLL]


def editor_limit(name):
    """A limit or timing of the line editor, as its header gives it."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform",
                          "posix", "editor_limits.h")
    with open(header) as text:
        number, shift = re.search(rf"\b{name} = (\d+)u?(?: << (\d+))?;", text.read()).groups()
    return int(number) << int(shift or 0)


# The line editor waits for a key this long at a time (a wait for the rest
# of an escape sequence is shorter).
KEY_WAIT_MS = editor_limit("keyWaitMs")


def waiting_in(pid, calls):
    """True while the process sleeps in one of the system calls `calls`."""
    try:
        with open(f"/proc/{pid}/syscall") as syscall:
            number = syscall.read().split()[0]
    except (FileNotFoundError, IndexError, ProcessLookupError):
        return False
    return number.isdigit() and int(number) in calls and process_state(pid) == "S"


def reads_done(pid):
    """The number of read system calls that the process has completed."""
    with open(f"/proc/{pid}/io") as io:
        for line in io:
            if line.startswith("syscr:"):
                return int(line.split()[1])
    raise AssertionError(f"no read count for process {pid}")


def type_and_wait(term, data, timeout=30):
    """Waits until the program waits for input, types `data`, then waits
    until it has read some of it and waits for more."""
    pid = term.proc.pid
    wait_until(lambda: waiting_in(pid, WAITS), "the program waits for input", timeout)
    before = reads_done(pid)
    term.type(data)
    wait_until(lambda: reads_done(pid) > before and waiting_in(pid, WAITS),
               "the program has read and waits again", timeout)


def check_entered_at(test, program, symbol):
    """Checks that `program` starts at `symbol`, with no C runtime start-up
    linked in; returns readelf's headers for further checks."""
    headers = subprocess.run(["readelf", "-h", "-l", program], capture_output=True,
                             text=True, check=True).stdout
    entry = int(re.search(r"Entry point address:\s+(0x[0-9a-f]+)", headers).group(1), 16)
    symbols = subprocess.run(["nm", program], capture_output=True, text=True,
                             check=True).stdout
    address = re.search(rf"^([0-9a-f]+) T {symbol}$", symbols, re.M)
    test.assertIsNotNone(address, f"{symbol} is a symbol of the program")
    test.assertEqual(entry, int(address.group(1), 16))
    test.assertNotRegex(symbols, r"\b(__libc_start_main|_start|main)\b")
    return headers


class TmuxPane:
    """A program in a detached tmux session of its own, on a tmux server of
    its own: a terminal that rewraps its rows when its width changes. The
    test types bytes as they are and reads the pane's rows."""

    def __init__(self, args, size):
        self.folder = tempfile.mkdtemp()
        self.tmux = ["tmux", "-S", os.path.join(self.folder, "socket"), "-f", os.devnull]
        rows, columns = size
        self._run("new-session", "-d", "-s", "pane", "-x", str(columns), "-y", str(rows),
                  "env", "TERM=screen", *args)
        self._run("set-option", "-t", "pane", "remain-on-exit", "on")
        self.pid = int(self._run("display-message", "-p", "-t", "pane", "#{pane_pid}"))

    def _run(self, *args):
        done = subprocess.run(self.tmux + list(args), capture_output=True, text=True)
        if done.returncode != 0:
            raise AssertionError(f"tmux {' '.join(args)} failed: {done.stderr.strip()}")
        return done.stdout

    def type(self, data):
        self._run("send-keys", "-t", "pane", "-H", *(f"{byte:02x}" for byte in data))

    def resize(self, columns):
        self._run("resize-window", "-t", "pane", "-x", str(columns))

    def rows(self):
        """The pane's rows, those scrolled into its history first."""
        return [row.rstrip() for row in
                self._run("capture-pane", "-p", "-S", "-1000", "-t", "pane").split("\n")]

    def ended(self):
        return self._run("display-message", "-p", "-t", "pane", "#{pane_dead}").strip() == "1"

    def close(self):
        subprocess.run(self.tmux + ["kill-server"], capture_output=True)
        shutil.rmtree(self.folder, ignore_errors=True)
