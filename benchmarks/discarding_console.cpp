/*
 * Implements the console services without a system call, except for ending the process: writes
 * only record a pointer and a count, which LastWrite later turns into a string. Reads succeed with
 * zero bytes, which stands for the end of input.
 */
#include "discarding_console.h"

#include <cstdlib>

namespace {

const void *lastBytes;
DWORD lastCount;
int consoleObject;

} // namespace

namespace discarding_console {

// The bytes are copied only here, so call it while the writer's buffer still holds them.
std::string LastWrite() {
    return std::string(static_cast<const char *>(lastBytes), lastCount);
}

} // namespace discarding_console

extern "C" HANDLE GetStdHandle(DWORD) {
    return &consoleObject;
}

// Keeps only where the bytes were and how many: two stores.
extern "C" BOOL WriteConsoleA(HANDLE, const void *bytes, DWORD count, LPDWORD written, void *) {
    lastBytes = bytes;
    lastCount = count;
    if (written != nullptr)
        *written = count;
    return TRUE;
}

extern "C" BOOL ReadConsoleA(HANDLE, void *, DWORD, LPDWORD read, void *) {
    if (read != nullptr)
        *read = 0;
    return TRUE;
}

extern "C" BOOL GetConsoleMode(HANDLE, LPDWORD mode) {
    *mode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
    return TRUE;
}

extern "C" BOOL SetConsoleMode(HANDLE, DWORD) {
    return TRUE;
}

extern "C" void GetSystemTime(LPSYSTEMTIME time) {
    *time = SYSTEMTIME{};
}

extern "C" void ExitProcess(UINT status) {
    std::_Exit(static_cast<int>(status & 0xFFu));
}
