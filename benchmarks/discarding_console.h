// The seven kernel services for in-process benchmarks: a console that
// throws away what is written and has no input, so that a figure is the
// library's own work and nothing else.
#ifndef DISCARDING_CONSOLE_H
#define DISCARDING_CONSOLE_H

#include "console_services.h"

#include <string>

namespace discarding_console {

// The bytes of the latest write; the library's output is checked against
// its peer's with it before any timing.
std::string LastWrite();

} // namespace discarding_console

#endif
