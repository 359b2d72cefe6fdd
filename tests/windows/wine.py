"""Helpers for the Windows tests: the built files, Wine with the build's own
prefix, and a Windows console program running in a terminal.

Wine binds a console program's console to the terminal it runs in; on
pipes the console services fail by design. So a console program runs in a
detached tmux session (on a tmux server of this process's own), the test
types into it with send-keys and reads the rendered screen with
capture-pane."""
import atexit
import itertools
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import termios
import time

import cases

PROJECT = os.environ.get("PROJECT_EXE", "")
DRIVER = os.environ.get("DRIVER_EXE", "")
FREESTANDING = os.environ.get("FREESTANDING_EXE", "")
PROBE = os.environ.get("PROBE_EXE", "")
LIBRARY = os.environ.get("LIBRARY_ARCHIVE", "")
OBJDUMP = os.environ.get("OBJDUMP", "x86_64-w64-mingw32-objdump")
NM = os.environ.get("NM", "x86_64-w64-mingw32-nm")
WINDRES = os.environ.get("WINDRES", "x86_64-w64-mingw32-windres")
PREFIX = os.environ.get("WINEPREFIX", "")

# The seven kernel services that the library and Project may call, as the
# tests' facts name them (tests/shared/facts.h, read by cases.py).
SERVICES = cases.SERVICES

COLUMNS = 200
ROWS = 50


def wine_env():
    env = dict(os.environ)
    env["WINEPREFIX"] = PREFIX
    env["WINEDEBUG"] = "-all"
    # No installer for .NET or the HTML engine when the prefix is made.
    env["WINEDLLOVERRIDES"] = "mscoree,mshtml="
    return env


def windows_path(path):
    """The path under Wine's drive Z:, which is the host's root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_wine(args, stdin=subprocess.DEVNULL, timeout=120):
    """Runs a Windows program under Wine, its output and errors going to
    files; returns (status, output bytes, error bytes). Not pipes: a Wine
    server started by the program inherits them and would hold them open
    for seconds after the program has ended."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        status = subprocess.run(["wine", *args], env=wine_env(), stdin=stdin, stdout=out,
                                stderr=err, timeout=timeout).returncode
        out.seek(0)
        err.seek(0)
        return status, out.read(), err.read()


def keep_wine_server():
    """Starts a Wine server that stays for a while after its last program,
    on no pipe of ours: a server started by a program on pipes would hold
    them open after the program has ended. A server that runs already may
    be on its way out (its programs were just ended): wait for it to go
    first, for a minute at most, since one that stays serves as well."""
    def start():
        return subprocess.run(["wineserver", "-p30"], env=wine_env(),
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0
    if not start():
        try:
            subprocess.run(["wineserver", "-w"], env=wine_env(), stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        except subprocess.TimeoutExpired:
            return
        start()


def run_on_pipes(args, stdin=b"", timeout=120):
    """Runs a Windows program under Wine with pipes for its standard
    streams; returns (status, output bytes). Call keep_wine_server() first."""
    proc = subprocess.Popen(["wine", *args], env=wine_env(), stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        out, err = proc.communicate(stdin, timeout=timeout)
        if not out:  # perhaps it never started: say what Wine said
            print(f"wine {args[0]}: status {proc.returncode}, errors {err[-2000:]!r}")
    except BaseException:
        proc.kill()
        proc.wait()
        raise
    return proc.returncode, out


def tool(*args):
    return subprocess.run(args, capture_output=True, text=True, check=True).stdout


def imports(path):
    """{DLL name: set of imported names} from the import tables of a PE file."""
    table = {}
    names = None
    for line in tool(OBJDUMP, "-p", path).splitlines():
        dll = re.match(r"\s*DLL Name: (\S+)", line)
        if dll:
            names = table.setdefault(dll.group(1), set())
            continue
        if names is None:
            continue
        entry = re.match(r"\s*[0-9a-fA-F]+\s+\d+\s+(\S+)\s*$", line)
        if entry:
            names.add(entry.group(1))
        elif not line.strip():
            names = None
    return table


def symbols(path):
    """{name: address} of the defined symbols of a PE file."""
    found = {}
    for line in tool(NM, path).splitlines():
        parts = line.split()
        if len(parts) == 3:
            found[parts[2]] = int(parts[0], 16)
    return found


def render(data, columns=COLUMNS):
    """The screen rows that `data` (bytes written to a fresh console, echo
    included) shows: CR LF and a bare LF both start a new row, a bare CR
    goes back to the row's start, a tab moves to the next multiple of 8, and
    a row wraps after `columns` characters. Trailing blanks are dropped."""
    rows = [[]]
    column = 0
    for byte in data.decode("latin-1"):
        row = rows[-1]
        if byte == "\n":
            rows.append([])
            column = 0
        elif byte == "\r":
            column = 0
        else:
            cells = " " * (8 - column % 8) if byte == "\t" else byte
            for cell in cells:
                if column == columns:
                    rows.append([])
                    row = rows[-1]
                    column = 0
                if column < len(row):
                    row[column] = cell
                else:
                    row.append(cell)
                column += 1
    return normalise(["".join(row) for row in rows])


def normalise(rows):
    """Rows without trailing blanks, tabs expanded, trailing empty rows
    dropped."""
    rows = [row.expandtabs(8).rstrip() for row in rows]
    while rows and not rows[-1]:
        rows.pop()
    return rows


# A tmux server of this process's own, on a socket in a folder of its own,
# without any user configuration.
_SOCKET_DIR = tempfile.mkdtemp(prefix="console-wine-")
_TMUX = ["tmux", "-S", os.path.join(_SOCKET_DIR, "tmux"), "-f", os.devnull]
_KEEPER = f"keeper-{os.getpid()}"
_keeper_started = False


def _tmux(*args):
    done = subprocess.run([*_TMUX, *args], capture_output=True, text=True, env=wine_env())
    if done.returncode != 0:
        raise AssertionError(f"tmux {' '.join(args)} failed: {done.stderr.strip()}")
    return done.stdout


def _start_server():
    """Keeps the tmux server up between panes with a session that only
    waits: a server whose last session ends exits, and a new session asked
    for just then would fail. The waiting session ends at exit, or by
    itself after a while if this process is killed."""
    global _keeper_started
    if not _keeper_started:
        _tmux("new-session", "-d", "-s", _KEEPER, "sleep 1800")
        _keeper_started = True


@atexit.register
def _stop_server():
    if _keeper_started:
        subprocess.run([*_TMUX, "kill-session", "-t", _KEEPER], capture_output=True)
    shutil.rmtree(_SOCKET_DIR, ignore_errors=True)


class Pane:
    """A Windows program under Wine in a detached tmux session of its own,
    followed by `echo rc=$?` so that the screen shows its exit status."""

    _numbers = itertools.count()

    def __init__(self, program, args, output=None):
        """`output`: a file for standard output in place of the console."""
        _start_server()
        self.name = f"wine-{os.getpid()}-{next(self._numbers)}"
        command = " ".join(shlex.quote(word) for word in ["wine", program, *args])
        if output is not None:
            command += f" > {shlex.quote(output)}"
        shell = (f"WINEDEBUG=-all WINEPREFIX={shlex.quote(PREFIX)} {command}; "
                 "echo rc=$?; sleep 30")
        _tmux("new-session", "-d", "-s", self.name, "-x", str(COLUMNS), "-y", str(ROWS),
                   shell)

    def wait_until_console_ready(self, timeout=60):
        """Waits until Wine has taken over the terminal (line editing of its
        own: the terminal's canonical mode is off), so that typed keys reach
        the Windows console and are not echoed by the terminal first."""
        tty = _tmux("display-message", "-p", "-t", self.name, "#{pane_tty}").strip()
        deadline = time.monotonic() + timeout
        fd = os.open(tty, os.O_RDWR | os.O_NOCTTY)
        try:
            while termios.tcgetattr(fd)[3] & termios.ICANON:
                if time.monotonic() > deadline:
                    raise AssertionError(f"Wine never took over the terminal; screen: "
                                         f"{self.screen()}")
                time.sleep(0.02)
        finally:
            os.close(fd)

    def type_line(self, text):
        """Types `text` literally, then presses Enter."""
        if text:
            _tmux("send-keys", "-t", self.name, "-l", "--", text)
        _tmux("send-keys", "-t", self.name, "Enter")

    def press(self, key):
        """Presses a key named as tmux names it (Left, C-Left, BSpace ...)."""
        _tmux("send-keys", "-t", self.name, key)

    def type_text(self, text):
        """Types `text` literally, with no Enter."""
        _tmux("send-keys", "-t", self.name, "-l", "--", text)

    def paste(self, text):
        """Pastes `text` as a terminal does: all of it at once, each LF
        arriving as CR, as Enter would."""
        _tmux("set-buffer", "-b", self.name, "--", text)
        _tmux("paste-buffer", "-d", "-b", self.name, "-t", self.name)

    def screen(self):
        """The pane's rows, its scroll-back included, normalised. Rows are
        not joined: Wine breaks a long echoed line into rows itself."""
        return normalise(_tmux("capture-pane", "-p", "-S", "-2000", "-t",
                                    self.name).split("\n"))

    def finished_rows(self):
        """How many rows, from the top of the scroll-back, lie above the
        cursor: nothing more will be written to them."""
        history, cursor = _tmux("display-message", "-p", "-t", self.name,
                                     "#{history_size} #{cursor_y}").split()
        return int(history) + int(cursor)

    def wait_for(self, predicate, what, timeout=30, diverged=None):
        """Polls the screen until predicate(rows) holds; returns the rows.
        Fails at once when the program has ended without it, or when
        diverged(rows, finished) says that the first `finished` rows, which
        can no longer change, rule it out."""
        deadline = time.monotonic() + timeout
        while True:
            finished = self.finished_rows()  # before the capture, so none too many
            rows = self.screen()
            if predicate(rows):
                return rows
            ended = any(re.fullmatch(r"rc=\d+", row) for row in rows)
            gone = diverged is not None and diverged(rows, finished)
            if ended or gone or time.monotonic() > deadline:
                reason = ("the program ended" if ended else
                          "the screen went another way" if gone else "timed out")
                raise AssertionError(f"{reason} waiting for {what}; screen:\n" +
                                     "\n".join(rows))
            time.sleep(0.02)

    def wait_for_exit(self, timeout=30):
        """Waits for the program to end; returns the screen rows above the
        rc= line and the exit status."""
        rows = self.wait_for(lambda r: any(re.fullmatch(r"rc=\d+", row) for row in r),
                             "the program to end", timeout)
        last = max(i for i, row in enumerate(rows) if re.fullmatch(r"rc=\d+", row))
        return rows[:last], int(rows[last][3:])

    def close(self):
        subprocess.run([*_TMUX, "kill-session", "-t", self.name], capture_output=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
