/* console_kernel.h - the seven kernel services that the console library
 * calls (GetStdHandle, WriteConsoleA, ReadConsoleA, GetConsoleMode,
 * SetConsoleMode, GetSystemTime, ExitProcess): the system's own
 * declarations on Windows, those of the POSIX stand-in (console_services.h)
 * everywhere else. The library takes them from here, and so does a program
 * that calls one of them itself (ExitProcess, say, in a program with no C
 * runtime). */
#ifndef CONSOLE_KERNEL_H
#define CONSOLE_KERNEL_H

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include "console_services.h"
#endif

/* Marks a program's own entry routine, which the system starts with no C
 * runtime before it and which ends through ExitProcess:
 *
 *     CONSOLE_ENTRY_POINT void ProgramEntry(void) { ... ExitProcess(0); }
 *
 * Windows enters a program as any function is called; Linux enters it
 * with the stack aligned for a call, 8 bytes off what a called function
 * expects, so GCC and Clang realign it (force_align_arg_pointer). MSVC's
 * compiler, which builds only for Windows, needs no such attribute. */
#if defined(_MSC_VER) && !defined(__GNUC__)
#define CONSOLE_ENTRY_POINT __declspec(noreturn)
#else
#define CONSOLE_ENTRY_POINT __attribute__((force_align_arg_pointer, noreturn))
#endif

#endif /* CONSOLE_KERNEL_H */
