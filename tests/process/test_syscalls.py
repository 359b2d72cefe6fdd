"""The system calls the console makes, seen with strace: one write for each
output operation, and piped input read in blocks of at least 4 KiB."""
import os
import re
import subprocess
import tempfile
import unittest

from cases import FIRST_RANDOM_VALUES, FORMAT
import skips
import support
from support import DRIVER, have

# read(0, "\x31\x0a"..., 65536) = 4  (with -xx every byte is a \x escape)
CALL = re.compile(r'^(read|write)\((\d+), "((?:\\x[0-9a-f]{2})*)"(?:\.\.\.)?, (\d+)\)\s+= (-?\d+)')


def strace_problem():
    """None when strace can trace a program here, else why not."""
    if not have("strace"):
        return "strace is not installed"
    probe = subprocess.run(["strace", "-qq", "-o", os.devnull, "true"], capture_output=True,
                           text=True, timeout=60)
    if probe.returncode != 0:
        return "strace cannot trace here (is ptrace permitted?): " + probe.stderr.strip()
    return None


PROBLEM = strace_problem()


def traced(args, stdin):
    """Runs the driver under strace, and under memcheck when MEMCHECK asks
    for it; returns its output and the reads and writes made, as (call,
    fd, bytes, count asked, result). Those of valgrind itself, if any, are
    on descriptors of its own, not the standard ones."""
    with tempfile.NamedTemporaryFile(suffix=".strace") as log:
        env = dict(os.environ)
        # LeakSanitizer cannot run under a tracer.
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        proc = support.start(
            [DRIVER] + args,
            wrapper=["strace", "-qq", "-e", "trace=read,write", "-e", "signal=none", "-xx",
                     "-s", "1000000", "-o", log.name, "--"],
            stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        try:
            out, err = proc.communicate(timeout=120)
        except BaseException:
            proc.kill()
            proc.communicate()
            support.check_memcheck(proc, report=False)
            raise
        finally:
            if isinstance(stdin, int) and stdin >= 0:  # a pipe_holding() descriptor
                os.close(stdin)
        support.check_memcheck(proc)
        result = subprocess.CompletedProcess(proc.args, proc.returncode, out, err)
        calls = []
        with open(log.name, encoding="ascii", errors="replace") as trace:
            for line in trace:
                m = CALL.match(line)
                if m:
                    data = bytes.fromhex(m.group(3).replace("\\x", ""))
                    calls.append((m.group(1), int(m.group(2)), data, int(m.group(4)),
                                  int(m.group(5))))
    return result, calls


def pipe_holding(data):
    """The read end of a pipe that already holds `data` (at most 64 KiB) and
    whose writer has closed."""
    r, w = os.pipe()
    os.write(w, data)
    os.close(w)
    return r


@skips.needs(not PROBLEM, "strace", f"system calls not checked: {PROBLEM}")
class SystemCalls(unittest.TestCase):
    def test_one_write_for_each_output_operation(self):
        # (driver command, the bytes of its one write)
        operations = [
            ("text:hello", b"hello"),
            ("newline", b"\r\n"),
            ("text:", b""),
            ("text:a\nb", b"a\nb"),
            ("dec:-42", b"-42"),
            ("dec:-9223372036854775808", b"-9223372036854775808"),
            ("hex:0xAB:1", b"AB"),
            ("hex:0x1234:2", b"1234"),
            ("hex32:0x0123456789ABCDEF", b"89ABCDEF"),
            ("hex64:0xDEADBEEF", b"00000000DEADBEEF"),
            ("next", b"%016X" % FIRST_RANDOM_VALUES[0]),
            ("length:" + "x" * 5000, b"+5000"),
            ("text:" + "y" * support.volume(100000), b"y" * support.volume(100000)),
        ]
        result, calls = traced([command for command, _ in operations], subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stderr)
        writes = [(data, asked, done) for call, fd, data, asked, done in calls
                  if call == "write" and fd == 1]
        self.assertEqual([data for data, _, _ in writes], [out for _, out in operations])
        for (data, asked, done), (command, _) in zip(writes, operations):
            self.assertEqual((asked, done), (len(data), len(data)), command[:30])

    def test_a_bad_number_writes_its_message_then_its_line_break(self):
        result, calls = traced(["int", "int"], pipe_holding(b"12x\n-x\n"))
        self.assertEqual(result.returncode, 0, result.stderr)
        writes = [data for call, fd, data, _, _ in calls if call == "write" and fd == 1]
        self.assertEqual(writes, [b"int ", b"+12", b" ok", b"\r\n",
                                  FORMAT.removesuffix(b"\r\n"), b"\r\n",
                                  b"int ", b"+0", b" error", b"\r\n"])

    def test_piped_input_is_read_in_blocks(self):
        # Blocks of lines; under memcheck two blocks of 4 KiB, not eight.
        count = 1000 if support.MEMCHECK else 5000
        lines = b"".join(b"%d\n" % (i * 7919 % 100003 - 50000) for i in range(count))
        self.assertLess(len(lines), support.BUFFER)
        result, calls = traced(["int"] * count, pipe_holding(lines))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.count(b" ok\r\n"), count)
        reads = [(asked, done) for call, fd, _, asked, done in calls if call == "read" and fd == 0]
        self.assertTrue(reads, "no read of standard input seen")
        for asked, done in reads:
            self.assertGreaterEqual(asked, 4096, f"a read of standard input asked for {asked}")
        # All the lines were in the pipe at the start: one block holds them.
        self.assertLessEqual(len(reads), -(-len(lines) // 4096) + 1, reads)
        self.assertEqual(sum(done for _, done in reads), len(lines))

    def test_long_input_from_a_writer_is_read_in_blocks(self):
        # More than a pipe holds; under memcheck in fewer lines, each read
        # and shown being the volume that costs there.
        if support.MEMCHECK:
            lines = b"".join(b"%069d\n" % i for i in range(1000))
        else:
            lines = b"".join(b"%d\n" % i for i in range(15000))
        self.assertGreater(len(lines), support.BUFFER)
        count = lines.count(b"\n")
        with tempfile.TemporaryFile() as f:
            f.write(lines)
            f.seek(0)
            writer = subprocess.Popen(["cat"], stdin=f, stdout=subprocess.PIPE)
            result, calls = traced(["line:80"] * count, writer.stdout)
            writer.stdout.close()
            writer.wait()
        self.assertEqual(result.returncode, 0, result.stderr)
        reads = [(asked, done) for call, fd, _, asked, done in calls if call == "read" and fd == 0]
        self.assertEqual(sum(done for _, done in reads), len(lines))
        for asked, _ in reads:
            self.assertGreaterEqual(asked, 4096, f"a read of standard input asked for {asked}")


if __name__ == "__main__":
    unittest.main()
