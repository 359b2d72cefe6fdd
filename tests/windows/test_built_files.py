"""The Windows build's files as built: Project.exe's headers, imports and
manifest, and what the library and a program with no C runtime that uses
it import. Read with the mingw-w64 binutils; nothing runs."""
import re
import struct
import unittest
import xml.etree.ElementTree as ElementTree

import operations
from wine import (FREESTANDING, LIBRARY, NM, OBJDUMP, PROJECT, SERVICES, WINDRES, imports,
                  symbols, tool)

# Bits of the optional header's DllCharacteristics.
HIGH_ENTROPY_VA = 0x0020
DYNAMIC_BASE = 0x0040
NX_COMPAT = 0x0100


def header_field(headers, name):
    found = re.search(rf"^{name}\s+([0-9a-fA-F]+)", headers, re.M)
    if not found:
        raise AssertionError(f"no {name} in the headers")
    return int(found.group(1), 16)


def sections(path):
    """(name, address, virtual size, size in the file) of each section of a
    PE file, from its section table; the address is relative to the image
    base."""
    with open(path, "rb") as file:
        data = file.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    table = pe + 24 + optional_size
    found = []
    for index in range(count):
        name, virtual_size, address, raw_size = struct.unpack_from(
            "<8sIII", data, table + 40 * index)
        found.append((name.rstrip(b"\0").decode(), address, virtual_size, raw_size))
    return found


def manifests(path):
    """{resource id: text} of the RT_MANIFEST (type 24) resources, from
    windres's rc listing of the file."""
    listing = tool(WINDRES, "-i", path, "-O", "rc")
    found = {}
    for block in re.finditer(r"^(\S+) 24\b[^\n]*\nBEGIN\n(.*?)^END", listing, re.M | re.S):
        pieces = re.findall(r'"((?:[^"]|"")*)"', block.group(2))
        text = "".join(pieces).replace('""', '"')
        found[block.group(1)] = text.encode("latin-1").decode("unicode_escape")
    return found


class ProjectExeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.headers = tool(OBJDUMP, "-p", PROJECT)

    def test_is_a_64_bit_console_program(self):
        self.assertIn("file format pei-x86-64", self.headers)
        self.assertRegex(self.headers, r"Magic\s+020b\s+\(PE32\+\)")
        self.assertEqual(header_field(self.headers, "Subsystem"), 3, "Windows CUI")

    def test_starts_at_program_entry(self):
        entry = header_field(self.headers, "AddressOfEntryPoint")
        base = header_field(self.headers, "ImageBase")
        found = symbols(PROJECT)
        self.assertIn("ProgramEntry", found)
        self.assertEqual(base + entry, found["ProgramEntry"])

    def test_has_no_c_runtime(self):
        found = symbols(PROJECT)
        for name in ("main", "mainCRTStartup", "WinMainCRTStartup", "__main", "_initterm",
                     "__getmainargs", "_CRT_INIT"):
            self.assertNotIn(name, found, f"{name} is part of a C runtime")

    def test_imports_only_exit_process_from_kernel32(self):
        self.assertEqual(imports(PROJECT), {"KERNEL32.dll": {"ExitProcess"}})

    def test_is_relocatable_with_high_entropy_and_no_execute(self):
        flags = header_field(self.headers, "DllCharacteristics")
        for bit, name in ((DYNAMIC_BASE, "DYNAMIC_BASE"), (NX_COMPAT, "NX_COMPAT"),
                          (HIGH_ENTROPY_VA, "HIGH_ENTROPY_VA")):
            self.assertTrue(flags & bit, f"{name} in DllCharacteristics {flags:#06x}")
        characteristics = header_field(self.headers, "Characteristics")
        self.assertFalse(characteristics & 0x0001, "relocation information stripped")

    def test_total_is_eight_zero_filled_bytes(self):
        # Inside a section, past the bytes that the file holds for it: the
        # loader fills them with zeros.
        found = symbols(PROJECT)
        self.assertIn("total", found)
        total = found["total"] - header_field(self.headers, "ImageBase")
        table = sections(PROJECT)
        for name, start, virtual_size, raw_size in table:
            if start <= total < start + virtual_size:
                self.assertLessEqual(total + 8, start + virtual_size)
                self.assertGreaterEqual(total, start + raw_size, f"{name} holds file contents")
                return
        self.fail(f"no section holds total at {total:#x}: {table}")

    def test_manifest_asks_for_the_invokers_rights(self):
        found = manifests(PROJECT)
        self.assertEqual(list(found), ["1"], "one RT_MANIFEST resource, id 1")
        root = ElementTree.fromstring(found["1"])
        v3 = "{urn:schemas-microsoft-com:asm.v3}"
        levels = root.findall(f".//{v3}trustInfo/{v3}security/{v3}requestedPrivileges/"
                              f"{v3}requestedExecutionLevel")
        self.assertEqual(len(levels), 1, found["1"])
        self.assertEqual(levels[0].get("level"), "asInvoker")
        self.assertEqual(levels[0].get("uiAccess"), "false")


class FreestandingLibraryTest(unittest.TestCase):
    def test_program_imports_only_the_seven_services(self):
        # The program calls ExitProcess and GetConsoleMode itself; every
        # other import comes from the library.
        self.assertEqual(imports(FREESTANDING), {"KERNEL32.dll": SERVICES})

    def test_program_has_no_c_runtime(self):
        found = symbols(FREESTANDING)
        self.assertIn("FreestandingEntry", found)
        for name in ("main", "mainCRTStartup", "__main", "memset", "memcpy", "strlen"):
            self.assertNotIn(name, found)

    def test_library_needs_only_the_services_from_outside(self):
        defined, undefined = set(), set()
        for line in tool(NM, "-g", LIBRARY).splitlines():
            parts = line.split()
            if len(parts) == 2 and parts[0] == "U":
                undefined.add(parts[1])
            elif len(parts) == 3:
                defined.add(parts[2])
        outside = undefined - defined
        self.assertTrue(outside, "the library calls the kernel services")
        self.assertLessEqual(outside, {"__imp_" + name for name in SERVICES})
        self.assertLessEqual(set(operations.NAMES), defined)


if __name__ == "__main__":
    unittest.main()
