"""The search for llvm-ml: the order of cmake/llvm-ml-order.txt, the
version of a plain llvm-ml told from its LLVM folder or llvm-config, and
CMake's search (cmake/ConsoleLlvmMl.cmake) ranking the same programs in
the same order as tools/console_masm.py's."""
import os
import subprocess
import tempfile
import unittest

from console_masm import find_llvm_ml, llvm_ml_ranked

SOURCE_DIR = os.environ.get("SOURCE_DIR", "")
CMAKE = os.environ.get("CMAKE", "cmake")

# The llvm-ml programs a machine has, and the one the search must take:
# "16" is llvm-ml-16 on the PATH; "plain-17" a plain llvm-ml in an LLVM 17
# folder; "config-18" a plain llvm-ml whose llvm-config says 18; "plain" a
# plain llvm-ml of no version that can be told.
CHOICES = [
    (["19"], "19"),
    (["14", "19"], "14"),
    (["19", "14", "16", "15"], "16"),
    (["19", "21", "20"], "21"),
    (["21", "15"], "15"),
    (["plain-17", "19"], "plain-17"),
    (["config-18", "19"], "config-18"),
    (["plain", "19"], "plain"),
    (["plain", "14"], "14"),
    ([], None),
]
EVERY_KIND = ["19", "plain-17", "14", "21", "config-18", "16", "plain"]


def executable(path, text="#!/bin/sh\nexit 0\n"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as file:
        file.write(text)
    os.chmod(path, 0o755)
    return path


def install(root, kinds):
    """The programs of `kinds` under `root`, each in a folder of its own
    (the PATH gives them in that order); the PATH and each one's program."""
    folders, programs = [], {}
    for index, kind in enumerate(kinds):
        folder = os.path.join(root, f"bin{index}")
        if kind.isdigit():
            programs[kind] = executable(os.path.join(folder, f"llvm-ml-{kind}"))
        elif kind.startswith("plain-"):
            real = executable(os.path.join(root, f"opt/llvm-{kind[6:]}/bin/llvm-ml"))
            os.makedirs(folder)
            programs[kind] = os.path.join(folder, "llvm-ml")
            os.symlink(real, programs[kind])
        elif kind.startswith("config-"):
            real = executable(os.path.join(root, f"tools{index}/bin/llvm-ml"))
            executable(os.path.join(root, f"tools{index}/bin/llvm-config"),
                       f"#!/bin/sh\necho {kind[7:]}.1.0\n")
            os.makedirs(folder)
            programs[kind] = os.path.join(folder, "llvm-ml")
            os.symlink(real, programs[kind])
        else:
            programs[kind] = executable(os.path.join(folder, "llvm-ml"))
        folders.append(folder)
    return os.pathsep.join(folders), programs


class SearchTest(unittest.TestCase):
    def test_the_one_taken(self):
        for kinds, best in CHOICES:
            with self.subTest(installed=kinds), tempfile.TemporaryDirectory() as root:
                path, programs = install(root, kinds)
                self.assertEqual(find_llvm_ml(path, llvm_root=os.path.join(root, "none")),
                                 programs.get(best))

    def test_cmake_ranks_them_as_the_module_does(self):
        with tempfile.TemporaryDirectory() as root:
            path, _ = install(root, EVERY_KIND)
            script = os.path.join(root, "candidates.cmake")
            with open(script, "w") as file:
                file.write("cmake_minimum_required(VERSION 3.25)\n"
                           f"include({SOURCE_DIR}/cmake/ConsoleLlvmMl.cmake)\n"
                           "console_llvm_ml_candidates(found)\n"
                           'message(NOTICE "${found}")\n')
            result = subprocess.run([CMAKE, f"-DCONSOLE_LLVM_ROOT={root}/none", "-P", script],
                                    capture_output=True, text=True, timeout=60,
                                    env={**os.environ, "PATH": path})
            self.assertEqual(result.returncode, 0, result.stderr)
            ranked = llvm_ml_ranked(path, llvm_root=os.path.join(root, "none"))
            self.assertEqual(len(ranked), len(EVERY_KIND))
            self.assertEqual(result.stderr.strip().split(";"),
                             [f"{version}={program}" for version, program in ranked])
