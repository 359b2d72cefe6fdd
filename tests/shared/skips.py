"""Runs unittest modules as `python -m unittest -v MODULE...` does, with one
difference: a run in which a test was skipped for want of an optional tool
(a skip whose reason comes from `missing`) and nothing failed exits with
SKIP_CODE, which CTest reports as not run (the test's SKIP_RETURN_CODE), so
that a run which left checks out is never counted as passed. A failure or
an error exits 1 as ever; a skip for any other reason (a check that does
not apply to this build) leaves the run passed.

    python -m skips test_project test_pipes
"""
import sys
import unittest

# The one definition: tests/CMakeLists.txt reads it (CONSOLE_SKIP_CODE), and
# scripts/width_table.py imports it.
SKIP_CODE = 77
PREFIX = "missing tool: "


def missing(tool, what):
    """The reason of a skip for want of `tool`; `what` says what is not checked."""
    return f"{PREFIX}{tool} ({what})"


def needs(found, tool, what):
    """Decorator: skip the test or class unless `found`, for want of `tool`."""
    return unittest.skipUnless(found, missing(tool, what))


def exit_status(result):
    if not result.wasSuccessful():
        return 1
    if any(reason.startswith(PREFIX) for _, reason in result.skipped):
        return SKIP_CODE
    return 0


def main(argv):
    program = unittest.main(module=None, argv=["python -m skips", "-v", *argv], exit=False)
    status = exit_status(program.result)
    if status == SKIP_CODE:
        tools = sorted({reason for _, reason in program.result.skipped if reason.startswith(PREFIX)})
        print("SKIPPED, not all checks ran: " + "; ".join(tools), file=sys.stderr)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
