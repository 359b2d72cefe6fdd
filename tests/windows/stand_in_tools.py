"""Stand-ins for Windows build tools (ml64, link, nasm, gcc), for a batch
file that Wine's cmd runs: each is stand_in_tool.c, built once with the
mingw-w64 compiler and copied as NAME.exe into a folder that goes on
Wine's PATH. A call hands its command line to this module's server
through files in that folder; the server runs the host tool that stands
in for NAME (llvm-ml for ml64 ...) with the Windows paths under drive Z:
turned into host paths, and answers with its output and exit status, so
that the batch file sees a failure as it would on Windows."""
import os
import re
import shutil
import subprocess
import threading
import time

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "stand_in_tool.c")
MINGW_GCC = shutil.which("x86_64-w64-mingw32-gcc")


def host_path(argument):
    """Z:\\a\\b, to the end of an argument (/OUT:Z:\\a.exe), as /a/b:
    Wine's drive Z: is the host's root. A path may have spaces."""
    return re.sub(r"[Zz]:(\\.*)", lambda match: match.group(1).replace("\\", "/"), argument)


def build_stand_in(path):
    subprocess.run([MINGW_GCC, "-O1", "-static", SOURCE, "-o", path], check=True)


class StandInTools:
    """A folder of stand-ins for the tools of `commands` ({NAME: the host
    command and its first arguments}) and the server of their calls, while
    in a `with`. `calls` lists each call as [NAME, its arguments as the host
    tool got them]."""

    def __init__(self, folder, stand_in, commands):
        self.folder = folder
        self.commands = commands
        self.calls = []
        os.makedirs(folder, exist_ok=True)
        for name in commands:
            shutil.copy(stand_in, os.path.join(folder, name + ".exe"))
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.serve, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stopping.set()
        self.thread.join()

    def serve(self):
        while not self.stopping.is_set():
            requests = [name for name in os.listdir(self.folder) if name.endswith(".request")]
            for request in requests:
                self.answer(request[:-len(".request")])
            if not requests:
                time.sleep(0.01)

    def answer(self, call_id):
        base = os.path.join(self.folder, call_id)
        with open(base + ".request") as file:
            name, current, *arguments = file.read().split("\n")[:-1]
        os.remove(base + ".request")
        arguments = [host_path(argument) for argument in arguments]
        self.calls.append([name, *arguments])
        try:
            result = subprocess.run([*self.commands[name], *arguments], cwd=host_path(current),
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            output, status = result.stdout, result.returncode
        except (OSError, KeyError) as error:  # said at once, not after the call's deadline
            output, status = f"stand-in {name}: {error!r}\n".encode(), 126
        with open(base + ".output", "wb") as file:
            file.write(output)
        with open(base + ".writing", "w") as file:
            file.write(str(status))
        os.replace(base + ".writing", base + ".status")
