"""The library's public operations, as their one list names them
(library/checked/operations.h), in its order."""
import os
import re

_SOURCE_DIR = os.environ.get("SOURCE_DIR") or os.path.join(os.path.dirname(__file__), "..", "..")

with open(os.path.join(_SOURCE_DIR, "library", "checked", "operations.h")) as _list:
    NAMES = re.findall(r"^ +X\((\w+),", _list.read(), re.M)
