// Project: the process starts here, with no C or C++ runtime start-up
// before it. It stores 5 + 6 in `total` and ends with status 0.
#include <stdint.h>

#include "console_kernel.h"

// Kept for a debugger to see: 0 at load, 11 when the process ends.
extern "C" {
int64_t total;
}

extern "C" CONSOLE_ENTRY_POINT void ProgramEntry(void) {
    int64_t sum = 5;
    sum += 6;
    total = sum;
    ExitProcess(0);
}
