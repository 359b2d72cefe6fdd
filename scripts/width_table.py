#!/usr/bin/env python3
"""Makes platform/posix/width_table.inc, the POSIX stand-in's table of the
columns a character takes on a terminal, from the Unicode Character
Database as Debian's unicode-data package installs it (/usr/share/unicode).

    scripts/width_table.py [--data DIR] > platform/posix/width_table.inc
    scripts/width_table.py [--data DIR] --check platform/posix/width_table.inc

--check compares a table with the one the data gives: status 0 when they
are the same, 1 (with the difference) when not, the tests' skip code
(tests/shared/skips.py) when the data files are not there or are of
another Unicode version than the one the table names.

A code point takes
  0 columns: controls (Cc), combining marks (Mn, Me), format characters (Cf)
             but for the soft hyphen and the prepended concatenation marks,
             which are drawn, and the Hangul vowel and final jamo
             (Hangul_Syllable_Type V and T), which join the jamo before them;
  2 columns: otherwise, East_Asian_Width W or F, or an emoji drawn as emoji
             by default (Extended_Pictographic and Emoji_Presentation);
  1 column:  everything else, which the table leaves out.
"""
import argparse
import difflib
import os
import re
import sys

# The skip code the tests share, from the one place that defines it.
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "shared"))
from skips import SKIP_CODE as SKIPPED  # noqa: E402
LIMIT = 0x110000
SOFT_HYPHEN = 0xAD
FILES = {
    "categories": "UnicodeData.txt",
    "east_asian_width": "EastAsianWidth.txt",
    "hangul": "HangulSyllableType.txt",
    "properties": "PropList.txt",
    "emoji": "emoji/emoji-data.txt",
}
OUTPUT = "platform/posix/width_table.inc"


def code_points(field):
    """The code points of a field such as 0300..036F or 00AD, as a range."""
    first, _, last = field.strip().partition("..")
    return range(int(first, 16), int(last or first, 16) + 1)


def entries(path):
    """(code points, value) for the @missing lines of a property file (the
    value of what it does not list), then for its lines."""
    missing, listed = [], []
    with open(path, encoding="utf-8") as data:
        for line in data:
            default = re.match(r"#\s*@missing:\s*([^;]+);\s*(\S+)", line)
            if default:
                missing.append((code_points(default.group(1)), default.group(2)))
            fields = line.split("#", 1)[0].split(";")
            if len(fields) >= 2:
                listed.append((code_points(fields[0]), fields[1].strip()))
    return missing, listed


def categories(path):
    """(code points, general category) from UnicodeData.txt, where a range
    is two lines, <..., First> and <..., Last>."""
    first = None
    with open(path, encoding="utf-8") as data:
        for line in data:
            point, name, category = line.split(";")[:3]
            point = int(point, 16)
            if name.endswith(", First>"):
                first = point
                continue
            yield range(point if first is None else first, point + 1), category
            first = None


def version(path):
    """The Unicode version in a file's first line: # Name-15.0.0.txt."""
    with open(path, encoding="utf-8") as data:
        found = re.search(r"-(\d+\.\d+\.\d+)\.txt", data.readline())
    return found.group(1) if found else None


def columns_of(paths):
    """The columns of each code point below LIMIT."""
    columns = bytearray([1]) * LIMIT

    def put(points, width):
        columns[points.start:points.stop] = bytes([width]) * len(points)

    # The @missing lines give the width of what the file does not list.
    missing, listed = entries(paths["east_asian_width"])
    for points, value in missing + listed:
        put(points, 2 if value in ("W", "F") else 1)

    _, emoji = entries(paths["emoji"])
    pictographic = set()
    for points, value in emoji:
        if value == "Extended_Pictographic":
            pictographic.update(points)
    for points, value in emoji:
        if value == "Emoji_Presentation":
            for point in pictographic.intersection(points):
                columns[point] = 2

    drawn = {SOFT_HYPHEN}
    for points, value in entries(paths["properties"])[1]:
        if value == "Prepended_Concatenation_Mark":
            drawn.update(points)
    for points, category in categories(paths["categories"]):
        if category in ("Cc", "Mn", "Me"):
            put(points, 0)
        elif category == "Cf":
            for point in set(points) - drawn:
                columns[point] = 0
    for points, value in entries(paths["hangul"])[1]:
        if value in ("V", "T"):
            put(points, 0)
    return columns


def ranges(columns):
    """(first, last, width) for each run of code points of one width other
    than 1, in order."""
    runs, first = [], 0
    for point in range(1, LIMIT + 1):
        if point == LIMIT or columns[point] != columns[first]:
            if columns[first] != 1:
                runs.append((first, point - 1, columns[first]))
            first = point
    return runs


def generate(directory):
    paths = {key: os.path.join(directory, name) for key, name in FILES.items()}
    versions = {version(paths[key]) for key in ("east_asian_width", "hangul", "properties")}
    if len(versions) != 1 or None in versions:
        sys.exit(f"the Unicode data files in {directory} differ in version: {versions}")
    lines = [
        "// The code points that take other than one column on a terminal: first,",
        "// last, columns; sorted. Made by scripts/width_table.py from the Unicode",
        "// Character Database; run the script to change this file, never edit it.",
        f"// Unicode version: {versions.pop()}",
    ]
    lines += [f"{{0x{first:04X}, 0x{last:04X}, {width}}}," for first, last, width in ranges(
        columns_of(paths))]
    return "\n".join(lines) + "\n"


def unicode_version(table):
    """The Unicode version a table names, None if it names none."""
    found = re.search(r"^// Unicode version: (\S+)$", table, re.MULTILINE)
    return found and found.group(1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--data", default="/usr/share/unicode",
                        help="the Unicode Character Database's folder")
    parser.add_argument("--check", metavar="TABLE", help="compare TABLE with the data's table")
    arguments = parser.parse_args()
    absent = [name for name in FILES.values()
              if not os.path.isfile(os.path.join(arguments.data, name))]
    if absent:
        print(f"{', '.join(absent)} not found in {arguments.data} "
              "(Debian's unicode-data package has them): "
              f"{'not checked' if arguments.check else 'no table made'}", file=sys.stderr)
        return SKIPPED if arguments.check else 1
    table = generate(arguments.data)
    if not arguments.check:
        sys.stdout.write(table)
        return 0
    with open(arguments.check, encoding="utf-8") as committed:
        present = committed.read()
    made_from, data_version = unicode_version(present), unicode_version(table)
    if made_from is not None and made_from != data_version:
        print(f"{arguments.check} is of Unicode {made_from}, the data in {arguments.data} "
              f"of Unicode {data_version}: not checked", file=sys.stderr)
        return SKIPPED
    if present == table:
        return 0
    sys.stdout.writelines(difflib.unified_diff(
        present.splitlines(True), table.splitlines(True), arguments.check, "from the data"))
    print(f"{arguments.check} is not the table the data gives: run "
          f"scripts/width_table.py > {OUTPUT}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
