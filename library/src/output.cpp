// Console handles, obtained on first use, and text output.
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
        const DWORD count = length > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(length);
        WriteConsoleA(outputHandle, text, count, &charsWritten, nullptr);
        text += count;
        length -= count;
    } while (length != 0);
}

} // namespace console_detail

namespace {

const char lineBreak[] = "\r\n";

} // namespace

extern "C" void PutText(const char *text) {
    console_detail::WriteText(text, TextLength(text));
}

extern "C" void PutNewline(void) {
    console_detail::WriteText(lineBreak, 2);
}
