/* console_kernel.h - the seven kernel services that the console library
 * calls (GetStdHandle, WriteConsoleA, ReadConsoleA, GetConsoleMode,
 * SetConsoleMode, GetSystemTime, ExitProcess): the system's own
 * declarations on Windows, those of the POSIX stand-in (console_services.h)
 * everywhere else. The library takes them from here, and so does a program
 * that calls one of them itself (ExitProcess, say, in a program with no C
 * runtime). On Windows it also declares the stream services of
 * console::streams, which code compiled with CONSOLE_STREAM_SERVICES calls
 * in place of four of the console's own. */
#ifndef CONSOLE_KERNEL_H
#define CONSOLE_KERNEL_H

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif
/* The stream services (platform/windows/streams.cpp, in console::streams):
 * four of the console services that serve a pipe or a file as well as a
 * console, and pass a console's handle to the console's own service. */
BOOL WINAPI StreamWriteConsoleA(HANDLE console, const void *bytes, DWORD count, LPDWORD written,
                                LPVOID reserved);
BOOL WINAPI StreamReadConsoleA(HANDLE console, LPVOID bytes, DWORD count, LPDWORD read,
                               LPVOID control);
BOOL WINAPI StreamGetConsoleMode(HANDLE console, LPDWORD mode);
BOOL WINAPI StreamSetConsoleMode(HANDLE console, DWORD mode);
#ifdef __cplusplus
}
#endif

/* Code compiled with CONSOLE_STREAM_SERVICES defined (the library's
 * objects in console::streams, and the programs that link it) calls the
 * stream services where it names the console's own. */
#ifdef CONSOLE_STREAM_SERVICES
#define WriteConsoleA StreamWriteConsoleA
#define ReadConsoleA StreamReadConsoleA
#define GetConsoleMode StreamGetConsoleMode
#define SetConsoleMode StreamSetConsoleMode
#endif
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
