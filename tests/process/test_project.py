"""Project as a process: where it starts, what it does and leaves alone."""
import os
import re
import subprocess
import tempfile
import unittest

import skips
from support import PROJECT, check_entered_at, check_memcheck, have, run_piped, start


class ProjectTest(unittest.TestCase):
    def test_exits_with_status_zero_and_writes_nothing(self):
        result = run_piped([PROJECT], stdin=b"input\n")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr, b"")

    def test_reads_nothing_from_a_pipe(self):
        read_end, write_end = os.pipe()
        os.write(write_end, b"waiting bytes\n")
        os.close(write_end)
        proc = start([PROJECT], stdin=read_end)
        status = proc.wait(timeout=30)
        check_memcheck(proc)
        left = os.read(read_end, 100)
        os.close(read_end)
        self.assertEqual(status, 0)
        self.assertEqual(left, b"waiting bytes\n")

    def test_reads_nothing_from_a_file(self):
        with tempfile.TemporaryFile() as f:
            f.write(b"12345\n")
            f.seek(0)
            proc = start([PROJECT], stdin=f)
            status = proc.wait(timeout=30)
            check_memcheck(proc)
            # The file's offset is shared with the child: it has not moved.
            self.assertEqual(f.tell(), 0)
            self.assertEqual(status, 0)

    def test_entry_point_is_program_entry_with_no_loader(self):
        headers = check_entered_at(self, PROJECT, "ProgramEntry")
        self.assertNotIn("INTERP", headers, "no dynamic loader runs before the entry")

    @skips.needs(have("gdb"), "gdb", "total at exit not checked")
    def test_total_is_eleven_when_the_process_ends(self):
        out = subprocess.run(
            ["gdb", "-nx", "-batch", "-ex", "catch syscall exit exit_group", "-ex", "run",
             "-ex", "print (long long)total", "-ex", "continue", PROJECT],
            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120).stdout
        self.assertRegex(out, r"Catchpoint 1 \(call to syscall exit")
        self.assertRegex(out, r"\$1 = 11\b")
        self.assertRegex(out, r"exited normally")

    def test_total_is_zero_at_load(self):
        symbols = subprocess.run(["nm", "-S", PROJECT], capture_output=True, text=True,
                                 check=True).stdout
        # Zero-filled storage of 8 bytes.
        self.assertIsNotNone(re.search(r"^[0-9a-f]+ 0+8 [bB] total$", symbols, re.M), symbols)


if __name__ == "__main__":
    unittest.main()
