// Facts that more than one test program checks, each written once: the
// C++ tests and the fuzz targets include this file, and the Python suites
// read the messages from it (cases.py).
#ifndef CONSOLE_TEST_FACTS_H
#define CONSOLE_TEST_FACTS_H

// The two messages of integer input. Each is one console write, followed
// by a line break of its own.
#define FORMAT_MESSAGE " <invalid signed integer format>"
#define OVERFLOW_MESSAGE " <64-bit signed integer overflow>"

namespace facts {

// The order that the result of a comparison (TextCompare, strcmp) gives:
// -1, 0 or 1.
inline int Sign(int order) {
    return (order > 0) - (order < 0);
}

} // namespace facts

#endif
