"""The grading run as JUnit XML, which CI systems read: a test suite per
program, a test case per case; a case that did not pass has a <failure>
whose type is its verdict (time limit, crash, ...) and whose message says
what happened; a program that did not build has one case, "build", with an
<error> holding what the tools printed."""
import re
import xml.etree.ElementTree as ElementTree


def _text(text):
    """`text` with the control characters that XML 1.0 cannot hold dropped."""
    return re.sub(r"[\x00-\x08\x0b\x0c\x0e-\x1f]", "", text)


def suite(root, name, verdicts=(), build_error=None):
    """Adds the suite of one program to `root`."""
    failures = sum(not v.passed for v in verdicts)
    element = ElementTree.SubElement(root, "testsuite", name=name,
                                     tests=str(len(verdicts) or 1),
                                     failures=str(failures), errors=str(int(bool(build_error))),
                                     time=f"{sum(v.seconds for v in verdicts):.3f}")
    if build_error is not None:
        case = ElementTree.SubElement(element, "testcase", classname=name, name="build")
        error = ElementTree.SubElement(case, "error", type="build error",
                                       message=str(build_error))
        error.text = _text(build_error.output)
        return
    for v in verdicts:
        case = ElementTree.SubElement(element, "testcase", classname=name, name=v.case,
                                      time=f"{v.seconds:.3f}")
        if not v.passed:
            failure = ElementTree.SubElement(case, "failure", type=v.kind,
                                             message=f"{v.kind}: {v.detail}")
            failure.text = v.detail


def write(path, suites):
    """Writes `suites`, a list of (name, verdicts, build error or None)."""
    root = ElementTree.Element("testsuites")
    for name, verdicts, build_error in suites:
        suite(root, name, verdicts, build_error)
    ElementTree.indent(root)
    ElementTree.ElementTree(root).write(path, encoding="utf-8", xml_declaration=True)
