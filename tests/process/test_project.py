"""Project as a process: where it starts, what it does and leaves alone."""
import os
import re
import subprocess
import tempfile
import unittest

from support import PROJECT, check_memcheck, have, run_piped, start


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
        header = subprocess.run(["readelf", "-h", "-l", PROJECT], capture_output=True,
                                text=True, check=True).stdout
        entry = int(re.search(r"Entry point address:\s+(0x[0-9a-f]+)", header).group(1), 16)
        symbols = subprocess.run(["nm", PROJECT], capture_output=True, text=True,
                                 check=True).stdout
        address = re.search(r"^([0-9a-f]+) T ProgramEntry$", symbols, re.M)
        self.assertIsNotNone(address, "ProgramEntry is a symbol of the program")
        self.assertEqual(entry, int(address.group(1), 16))
        self.assertNotIn("INTERP", header, "no dynamic loader runs before the entry")
        self.assertNotRegex(symbols, r"\b(__libc_start_main|_start|main)\b")

    @unittest.skipUnless(have("gdb"), "gdb is not installed: total at exit not checked")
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
