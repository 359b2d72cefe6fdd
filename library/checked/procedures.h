// The procedures the checked library's entries stand in front of, as its
// C++ sees them, and what the checks, the trace and the dumps share.
#ifndef CONSOLE_CHECKED_PROCEDURES_H
#define CONSOLE_CHECKED_PROCEDURES_H

#include "checked.h"

#include <stdint.h>

namespace console_checked {

// What a result or an argument is (operations.h lists them), and the
// kinds of ExitProcess and the dumps.
enum Kind {
    kind_NONE,
    kind_VOID,
    kind_TEXT,
    kind_SOURCE,
    kind_TARGET,
    kind_CAPACITY,
    kind_BUFFER,
    kind_SIGNED,
    kind_HEX,
    kind_SIZE,
    kind_BYTE,
    kind_BOUND,
    kind_COUNT,
    kind_ORDER,
    kind_BOOL,
    kind_RANDOM,
    kind_BELOW,
    kind_RESULT,
    kind_STATUS,
    kind_ADDRESS
};

// What a procedure does with the console (operations.h lists it).
enum Console { console_NONE, console_OUTPUT, console_INPUT, console_BOTH };

struct Procedure {
    const void *entry;  // the checked entry, under the public name
    const void *target; // the procedure itself
    const char *name;
    Kind result, first, second;
    Console console;
};

// The value the registers that carry no result hold after a call.
extern const uint64_t pattern;

// The first (0) or second (1) argument of the call in `frame`, in the
// program's convention.
uint64_t ArgumentOf(const CallFrame &frame, int which);

// Whether the calls are traced (CONSOLE_TRACE=1), asked once.
bool Tracing();
// The trace's line for a call that returned, and for ExitProcess.
void TraceCall(const Procedure &procedure, const CallFrame &frame);
void TraceExit(const CallFrame &frame, uint32_t status);

// The dumps.
void ShowRegisters(const CallFrame &frame);
void ShowMemory(const CallFrame &frame);

// Ends the process with `status` through the ExitProcess behind the check.
[[noreturn]] void End(uint32_t status);

} // namespace console_checked

// The entry that checks a call of ExitProcess (entries.inc).
extern "C" void console_checked_ExitProcess();

#endif
