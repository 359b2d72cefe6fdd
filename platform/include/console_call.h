/* console_call.h - CONSOLE_CALL, the calling convention of the library's
 * operations (console.h) and of the stand-in's kernel services
 * (console_services.h): the platform's own, unless CONSOLE_MS_ABI is
 * defined, which asks for the Microsoft x64 convention of 64-bit Windows.
 * The library console::ms_abi (pkg-config console-ms-abi) is built so, for
 * programs written for Windows that run on Linux; a C or C++ program that
 * links it is compiled with CONSOLE_MS_ABI as well, which its target and
 * console-ms-abi.pc do. It lies under platform/ so that both headers can
 * include it: the library sees platform/include, never the reverse. */
#ifndef CONSOLE_CALL_H
#define CONSOLE_CALL_H

#ifndef CONSOLE_CALL
#if !defined(CONSOLE_MS_ABI)
#define CONSOLE_CALL
#elif defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define CONSOLE_CALL __attribute__((ms_abi))
#else
#error "CONSOLE_MS_ABI needs GCC or Clang on x86-64"
#endif
#endif

#endif /* CONSOLE_CALL_H */
