// The name ExitProcess, alone in its file: a program linked with the
// checked library gets that library's ExitProcess, which checks the call
// and then ends the process through the stand-in's, and never this one.
#include "console_services.h"

// ExitProcess under a name of its own (exit.cpp), which the checked library
// calls behind its check.
extern "C" [[noreturn]] CONSOLE_CALL void console_stand_in_ExitProcess(UINT status);

extern "C" void ExitProcess(UINT status) {
    console_stand_in_ExitProcess(status);
}
