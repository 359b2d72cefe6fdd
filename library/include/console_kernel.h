/* console_kernel.h - the seven kernel services that the console library
 * calls, for a program that calls one of them itself (ExitProcess, say, in
 * a program with no C runtime): the platform's own declarations on
 * Windows, those of the POSIX stand-in (console_services.h) everywhere
 * else. */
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

#endif /* CONSOLE_KERNEL_H */
