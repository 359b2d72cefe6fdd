// Facts that more than one test checks, each written once: the C++ tests,
// the fuzz targets and the Windows test programs include this file; the
// Python suites read it through cases.py, and the CMake check of the
// library archive reads the services from it.
#ifndef CONSOLE_TEST_FACTS_H
#define CONSOLE_TEST_FACTS_H

#include "console.h"

#include <stdint.h>

// The two messages of integer input. Each is one console write, followed
// by a line break of its own.
#define FORMAT_MESSAGE " <invalid signed integer format>"
#define OVERFLOW_MESSAGE " <64-bit signed integer overflow>"

// The seven kernel services: all that the library calls outside itself.
#define KERNEL_SERVICES                                                                            \
    "GetStdHandle WriteConsoleA ReadConsoleA GetConsoleMode SetConsoleMode GetSystemTime "         \
    "ExitProcess"

namespace facts {

// Integer input reads a line into a buffer of this many bytes (console.h
// says how many): the first kIntegerLineCapacity - 1 characters of a line
// are looked at, the rest of it is discarded.
constexpr uint64_t kIntegerLineCapacity = CONSOLE_INTEGER_LINE_CAPACITY;

// The input mode that a console starts with: processed input (1), line
// input (2) and echo (4).
constexpr uint32_t kStartingMode = 0x7;

// The generator's first values from its state at load, 1 (the state that
// seeding at 1 millisecond also gives): the states 0x29E2C0, 0x88C823F683,
// 0x1BEABFB18BE873A ..., each rotated right by 8 bits.
constexpr uint64_t kFirstRandomValues[] = {0xC0000000000029E2u, 0x8300000088C823F6u,
                                           0x3A01BEABFB18BE87u, 0x15A463F8DCE78471u,
                                           0x848B857975CAE1DFu};

// The order that the result of a comparison (TextCompare, strcmp) gives:
// -1, 0 or 1.
inline int Sign(int order) {
    return (order > 0) - (order < 0);
}

} // namespace facts

#endif
