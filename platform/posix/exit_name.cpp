// The name ExitProcess, alone in its file: a program linked with the
// checked library gets that library's ExitProcess, which checks the call
// and then ends the process through the stand-in's, and never this one.
#include "console_services.h"

extern "C" void ExitProcess(UINT status) {
    console_stand_in_ExitProcess(status);
}
