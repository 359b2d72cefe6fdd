"""The one way a Python test leaves a check out. Runs unittest modules as
`python -m unittest -v MODULE...` does, with these differences:

- a check left out for want of an optional tool skips with a reason from
  `missing` (or the decorator `needs`); a run in which such a skip
  happened and nothing failed exits with SKIP_CODE, which CTest reports as
  not run (the test's SKIP_RETURN_CODE), never as passed;
- a test or class that does not apply to this build or platform is
  marked with `applies`: it is not collected, and the run names it;
- any other skip (a plain skipTest, skipIf, skipUnless or skip) fails the
  run, as a failure or an error does (exit 1): it would pass unseen;
- a run in which no test ran fails.

    python -m skips test_project test_pipes
"""
import sys
import unittest

# The one definition: tests/CMakeLists.txt reads it (CONSOLE_SKIP_CODE), and
# scripts/width_table.py imports it.
SKIP_CODE = 77
PREFIX = "missing tool: "
NOT_HERE = "does not apply here: "


def missing(tool, what):
    """The reason of a skip for want of `tool`; `what` says what is not checked."""
    return f"{PREFIX}{tool} ({what})"


def needs(found, tool, what):
    """Decorator: skip the test or class unless `found`, for want of `tool`."""
    return unittest.skipUnless(found, missing(tool, what))


def applies(condition, why):
    """Decorator: unless `condition`, the test or class is not collected;
    `why` says what it needs that this build or platform has not."""
    if condition:
        return lambda test: test
    return unittest.skip(NOT_HERE + why)


def _left_out(test):
    return (getattr(test, "__unittest_skip__", False)
            and getattr(test, "__unittest_skip_why__", "").startswith(NOT_HERE))


class _Loader(unittest.TestLoader):
    """Collects what `applies` lets in, and keeps the names of the rest."""

    def __init__(self):
        super().__init__()
        self.left_out = {}

    def getTestCaseNames(self, testCaseClass):
        names = super().getTestCaseNames(testCaseClass)
        if _left_out(testCaseClass):
            self.left_out[testCaseClass.__qualname__] = testCaseClass.__unittest_skip_why__
            return []
        kept = []
        for name in names:
            test = getattr(testCaseClass, name)
            if _left_out(test):
                self.left_out[f"{testCaseClass.__qualname__}.{name}"] = test.__unittest_skip_why__
            else:
                kept.append(name)
        return kept


def exit_status(result):
    """1 when a test failed, erred or skipped other than through this
    module, or when none ran; SKIP_CODE when a tool was missing; else 0."""
    if not result.wasSuccessful() or result.testsRun == 0:
        return 1
    reasons = [reason for _, reason in result.skipped]
    if any(not reason.startswith(PREFIX) for reason in reasons):
        return 1
    return SKIP_CODE if reasons else 0


def main(argv):
    loader = _Loader()
    program = unittest.main(module=None, argv=["python -m skips", "-v", *argv], exit=False,
                            testLoader=loader)
    result = program.result
    for name, why in sorted(loader.left_out.items()):
        print(f"not collected: {name} ({why})", file=sys.stderr)
    status = exit_status(result)
    stray = sorted({f"{test.id()}: {reason}" for test, reason in result.skipped
                    if not reason.startswith(PREFIX)})
    if stray:
        print("FAILED: skipped other than through tests/shared/skips.py (use skips.missing "
              "for a missing tool, skips.applies for a build it does not apply to):\n  "
              + "\n  ".join(stray), file=sys.stderr)
    elif result.testsRun == 0:
        print("FAILED: no test ran", file=sys.stderr)
    elif status == SKIP_CODE:
        tools = sorted({reason for _, reason in result.skipped})
        print("SKIPPED, not all checks ran: " + "; ".join(tools), file=sys.stderr)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
