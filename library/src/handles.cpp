// Console handles, obtained on first use, and the console write that every
// output of the library goes through. No public operation lives here, so a
// program's own function named like one (PutText, say) does not clash with
// the number output, which needs only this.
#include "internal.h"

namespace console_detail {

unsigned char consoleReady;
HANDLE inputHandle;
HANDLE outputHandle;
DWORD charsWritten;

void OpenConsoleHandles() {
    inputHandle = GetStdHandle(STD_INPUT_HANDLE);
    outputHandle = GetStdHandle(STD_OUTPUT_HANDLE);
    consoleReady = 1;
}

void WriteLong(const char *text, uint64_t length) {
    // A console write takes a 32-bit count: a text of 4 GiB or more goes
    // out in as many writes as it needs.
    do {
        const DWORD count = static_cast<DWORD>(length < maxConsoleCount ? length : maxConsoleCount);
        WriteConsoleA(outputHandle, text, count, &charsWritten, nullptr);
        text += count;
        length -= count;
    } while (length != 0);
}

} // namespace console_detail
