// Ending the process.
#include "stand_in.h"

#include <unistd.h>

namespace console_stand_in {

void (*restoreTerminal)();

} // namespace console_stand_in

// ExitProcess itself, under a name of its own: the name ExitProcess is in
// exit_name.cpp, so that the checked library can put its check there.
extern "C" [[noreturn]] CONSOLE_CALL void console_stand_in_ExitProcess(UINT status);

extern "C" void console_stand_in_ExitProcess(UINT status) {
    if (console_stand_in::restoreTerminal != nullptr)
        console_stand_in::restoreTerminal();
    // Only the low 8 bits reach the parent; keep a failure a failure.
    const int code = (status & 0xFFu) != 0 ? static_cast<int>(status & 0xFFu) : status != 0;
    _exit(code);
}
