// The smallest program that starts and ends: static, no C runtime start-up,
// its entry makes the exit system call directly. Project is measured
// against it from start to exit.
#if defined(__x86_64__) && defined(__linux__)
extern "C" __attribute__((noreturn)) void ProgramEntry(void) {
    asm volatile("syscall" : : "a"(231 /* exit_group */), "D"(0) : "rcx", "r11", "memory");
    __builtin_unreachable();
}
#else
#include "console_kernel.h"

#include <unistd.h>
extern "C" CONSOLE_ENTRY_POINT void ProgramEntry(void) {
    _exit(0);
}
#endif
