/* windows.h for a build with no Windows SDK (cmake/clang-cl-x86_64.cmake):
 * the seven KERNEL32 services that the console library and its programs
 * call, with the types and constants they use, as the SDK declares them.
 * A build with the SDK takes the SDK's windows.h instead. */
#ifndef CONSOLE_NO_SDK_WINDOWS_H
#define CONSOLE_NO_SDK_WINDOWS_H

#ifdef __cplusplus
extern "C" {
#endif

typedef int BOOL;
typedef unsigned short WORD;
typedef unsigned long DWORD;
typedef unsigned int UINT;
typedef void *HANDLE;
typedef void *LPVOID;
typedef const void *LPCVOID;
typedef DWORD *LPDWORD;

#define WINAPI __stdcall
#define TRUE 1
#define FALSE 0

#define STD_INPUT_HANDLE ((DWORD)-10)
#define STD_OUTPUT_HANDLE ((DWORD)-11)
#define STD_ERROR_HANDLE ((DWORD)-12)
#define INVALID_HANDLE_VALUE ((HANDLE)(long long)-1)

#define ENABLE_PROCESSED_INPUT 0x0001
#define ENABLE_LINE_INPUT 0x0002
#define ENABLE_ECHO_INPUT 0x0004

typedef struct _SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

__declspec(dllimport) HANDLE WINAPI GetStdHandle(DWORD nStdHandle);
__declspec(dllimport) BOOL WINAPI
    WriteConsoleA(HANDLE hConsoleOutput, const void *lpBuffer, DWORD nNumberOfCharsToWrite,
                  LPDWORD lpNumberOfCharsWritten, LPVOID lpReserved);
__declspec(dllimport) BOOL WINAPI
    ReadConsoleA(HANDLE hConsoleInput, LPVOID lpBuffer, DWORD nNumberOfCharsToRead,
                 LPDWORD lpNumberOfCharsRead, LPVOID pInputControl);
__declspec(dllimport) BOOL WINAPI GetConsoleMode(HANDLE hConsoleHandle, LPDWORD lpMode);
__declspec(dllimport) BOOL WINAPI SetConsoleMode(HANDLE hConsoleHandle, DWORD dwMode);
__declspec(dllimport) void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);
__declspec(dllimport) __declspec(noreturn) void WINAPI ExitProcess(UINT uExitCode);

#ifdef __cplusplus
}
#endif

#endif
