/* console_services.h - the seven kernel console services that the console
 * library calls, provided on POSIX hosts under the names, types and
 * argument orders the library uses on Windows.
 *
 * Standard input and output stand in for the console: on a terminal a
 * typed line is edited as the console edits it, after the program's
 * prompt; on a pipe or a file the same lines are served from an input
 * buffer filled with large reads. Each line is handed over ending in
 * CR LF. docs/console.md tells the whole of it: the editing keys, when the
 * editor is used, how the terminal's settings are kept between reads, and
 * how a reader of the output that has gone away ends the process.
 */
#ifndef CONSOLE_SERVICES_H
#define CONSOLE_SERVICES_H

#include <stdint.h>

/* CONSOLE_CALL: the calling convention of the seven services here, the
 * same as console.h's operations have. */
#include "console_call.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int BOOL;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef void *HANDLE;
typedef DWORD *LPDWORD;

#define TRUE 1
#define FALSE 0

#define STD_INPUT_HANDLE ((DWORD)-10)
#define STD_OUTPUT_HANDLE ((DWORD)-11)
#define STD_ERROR_HANDLE ((DWORD)-12)
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)

/* Console input mode flags; all three are on at start. */
#define ENABLE_PROCESSED_INPUT 0x0001u /* terminal: signal keys (ISIG) */
#define ENABLE_LINE_INPUT 0x0002u      /* terminal: a line at a time, edited */
#define ENABLE_ECHO_INPUT 0x0004u      /* terminal: echo of typed input */

typedef struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;     /* 1 = January */
    WORD wDayOfWeek; /* 0 = Sunday */
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *LPSYSTEMTIME;

/* STD_INPUT_HANDLE gives standard input, STD_OUTPUT_HANDLE standard output,
 * STD_ERROR_HANDLE standard error; any other value gives
 * INVALID_HANDLE_VALUE. */
CONSOLE_CALL HANDLE GetStdHandle(DWORD nStdHandle);

/* Writes all `count` bytes to the output or error handle, retrying short
 * and interrupted writes and waiting while a non-blocking stream is full,
 * and stores the number written in *written. FALSE when the handle is
 * neither or a write fails; a write to a pipe whose reader has gone
 * ends the process with status 141. */
CONSOLE_CALL BOOL WriteConsoleA(HANDLE console, const void *bytes, DWORD count, LPDWORD written,
                                void *reserved);

/* Reads at most `count` characters from the input handle into `bytes` and
 * stores their number in *read. In line-input mode: the rest of an earlier
 * line first, else one line ending in CR LF (or as much of it as fits; the
 * rest waits for the next read). With line input off: as soon as one
 * character is there. End of input stores 0. FALSE when the handle is not
 * the input handle or reading fails. */
CONSOLE_CALL BOOL ReadConsoleA(HANDLE console, void *bytes, DWORD count, LPDWORD read,
                               void *control);

/* Stores the input mode of the input handle in *mode. */
CONSOLE_CALL BOOL GetConsoleMode(HANDLE console, LPDWORD mode);

/* Makes `mode` the input mode: only a value, which a read on a terminal
 * turns into its settings while it waits (line input: the line editor or
 * the terminal's line input; echo; processed input: the signal keys). */
CONSOLE_CALL BOOL SetConsoleMode(HANDLE console, DWORD mode);

/* Fills *time with the current time in UTC. */
CONSOLE_CALL void GetSystemTime(LPSYSTEMTIME time);

/* Ends the process with `status`, first putting back the terminal's
 * settings if they were changed. POSIX keeps the low 8 bits of a status; a
 * non-zero status whose low 8 bits are 0 ends with 1, so a failure never
 * becomes success. */
#ifdef __cplusplus
#define CONSOLE_NORETURN [[noreturn]]
#else
#define CONSOLE_NORETURN _Noreturn
#endif
CONSOLE_NORETURN CONSOLE_CALL void ExitProcess(UINT status);

#ifdef __cplusplus
}
#endif

#endif /* CONSOLE_SERVICES_H */
