// Project: the process starts here, with no C or C++ runtime start-up
// before it. It stores 5 + 6 in `total` and ends with status 0.
#include <stdint.h>

#include "console_kernel.h"

// Kept for a debugger to see: 0 at load, 11 when the process ends.
extern "C" {
int64_t total;
}

// On POSIX hosts the process's stack is only 8-byte aligned at this entry;
// realign it for the calls below. Windows enters a program as any function
// is called, so MSVC's compiler, which has no such attribute, needs none.
#if defined(_MSC_VER) && !defined(__GNUC__)
#define PROGRAM_ENTRY __declspec(noreturn)
#else
#define PROGRAM_ENTRY __attribute__((force_align_arg_pointer, noreturn))
#endif

extern "C" PROGRAM_ENTRY void ProgramEntry(void) {
    int64_t sum = 5;
    sum += 6;
    total = sum;
    ExitProcess(0);
}
