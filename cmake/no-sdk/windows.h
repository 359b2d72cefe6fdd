/* windows.h for a build with no Windows SDK (cmake/clang-cl-x86_64.cmake):
 * the seven KERNEL32 services that the console library and its programs
 * call, the three file services that the stream services
 * (console::streams) add, and those the checked library adds (memory,
 * environment, and its program's file for labels), with the types and
 * constants they use, as the SDK declares them. A build with the SDK takes the SDK's windows.h
 * instead. */
#ifndef CONSOLE_NO_SDK_WINDOWS_H
#define CONSOLE_NO_SDK_WINDOWS_H

#ifdef __cplusplus
extern "C" {
#endif

typedef int BOOL;
typedef unsigned short WORD;
/* On Windows long has 32 bits even in 64-bit programs, so this is 32 bits wide. A target with a
   64-bit long would break every structure and pointer argument below. */
typedef unsigned long DWORD;
typedef unsigned int UINT;
typedef void *HANDLE;
typedef void *LPVOID;
typedef const void *LPCVOID;
typedef DWORD *LPDWORD;

#define WINAPI __stdcall
#define TRUE 1
#define FALSE 0

/* The negative number wraps to an unsigned 32-bit value: -10 becomes 0xFFFFFFF6. */
#define STD_INPUT_HANDLE ((DWORD)-10)
#define STD_OUTPUT_HANDLE ((DWORD)-11)
#define STD_ERROR_HANDLE ((DWORD)-12)
/* Widening to long long first extends the sign, so all 64 bits of the pointer are set. */
#define INVALID_HANDLE_VALUE ((HANDLE)(long long)-1)

/* The input modes are separate bits, joined with |; all three together give 7. */
#define ENABLE_PROCESSED_INPUT 0x0001
#define ENABLE_LINE_INPUT 0x0002
#define ENABLE_ECHO_INPUT 0x0004

/* Pipe errors are told apart through GetLastError after a failed call. A read reports the broken
   pipe once the writing end is closed, which is how piped input normally ends. */
#define ERROR_BROKEN_PIPE 109L
#define ERROR_NO_DATA 232L
#define ERROR_PIPE_NOT_CONNECTED 233L

/* The system fills this in by position, so the order and the 16-bit width of the eight fields must
   stay: 16 bytes in all. */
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
/* Because of noreturn the compiler may drop whatever follows a call. */
__declspec(dllimport) __declspec(noreturn) void WINAPI ExitProcess(UINT uExitCode);

__declspec(dllimport) BOOL WINAPI
    ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
             void *lpOverlapped);
__declspec(dllimport) BOOL WINAPI
    WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
              LPDWORD lpNumberOfBytesWritten, void *lpOverlapped);
/* Read it straight after the failing call, since a later service call may overwrite the value. */
__declspec(dllimport) DWORD WINAPI GetLastError(void);

typedef unsigned long long SIZE_T;
#define MEM_COMMIT 0x1000
#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08
#define PAGE_EXECUTE 0x10
#define PAGE_EXECUTE_READ 0x20
#define PAGE_EXECUTE_READWRITE 0x40
#define PAGE_EXECUTE_WRITECOPY 0x80
/* A modifier added to one of the protections above, so comparing for equality misses it: a guarded
   read-write page shows 0x104. */
#define PAGE_GUARD 0x100

/* The layout must match what VirtualQuery writes. With 8-byte pointers RegionSize falls at offset
   24, after two bytes of padding behind PartitionId, and the whole takes 48 bytes. */
typedef struct _MEMORY_BASIC_INFORMATION {
    LPVOID BaseAddress;
    LPVOID AllocationBase;
    DWORD AllocationProtect;
    WORD PartitionId;
    SIZE_T RegionSize;
    DWORD State;
    DWORD Protect;
    DWORD Type;
} MEMORY_BASIC_INFORMATION, *PMEMORY_BASIC_INFORMATION;

__declspec(dllimport) SIZE_T WINAPI
    VirtualQuery(LPCVOID lpAddress, PMEMORY_BASIC_INFORMATION lpBuffer, SIZE_T dwLength);
/* The result is the length without the NUL when the value fits, but the size needed with the NUL
   when it does not; compare it with nSize before using the buffer. */
__declspec(dllimport) DWORD WINAPI
    GetEnvironmentVariableA(const char *lpName, char *lpBuffer, DWORD nSize);
__declspec(dllimport) BOOL WINAPI
    VirtualProtect(LPVOID lpAddress, SIZE_T dwSize, DWORD flNewProtect, LPDWORD lpflOldProtect);

typedef long LONG;
typedef LONG *PLONG;
typedef HANDLE HMODULE;
#define GENERIC_READ 0x80000000UL
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define OPEN_EXISTING 3
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_BEGIN 0
/* This can also be the low half of a valid position in a large file, so only GetLastError settles
   whether the move failed. */
#define INVALID_SET_FILE_POINTER ((DWORD)-1)

__declspec(dllimport) HANDLE WINAPI
    CreateFileA(const char *lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                void *lpSecurityAttributes, DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes,
                HANDLE hTemplateFile);
__declspec(dllimport) BOOL WINAPI CloseHandle(HANDLE hObject);
__declspec(dllimport) DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove,
                                                  PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
__declspec(dllimport) DWORD WINAPI
    GetModuleFileNameA(HMODULE hModule, char *lpFilename, DWORD nSize);

#ifdef __cplusplus
}
#endif

#endif
