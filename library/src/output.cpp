// Console handles, obtained on first use, and text output.
#include "internal.h"

namespace console_detail {

unsigned char consoleReady;
HANDLE inputHandle;
HANDLE outputHandle;

void OpenConsoleHandles() {
    inputHandle = GetStdHandle(STD_INPUT_HANDLE);
    outputHandle = GetStdHandle(STD_OUTPUT_HANDLE);
    consoleReady = 1;
}

} // namespace console_detail

using namespace console_detail;

namespace {

DWORD charsWritten;
const char lineBreak[] = "\r\n";

} // namespace

namespace console_detail {

void WriteText(const char *text, uint64_t length) {
    if (consoleReady == 0)
        OpenConsoleHandles();
    // One write for the whole text. A console write takes a 32-bit count,
    // so only a text of 4 GiB or more needs further writes.
    uint64_t rest = length;
    do {
        const DWORD count = rest > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(rest);
        WriteConsoleA(outputHandle, text, count, &charsWritten, nullptr);
        text += count;
        rest -= count;
    } while (rest != 0);
}

} // namespace console_detail

extern "C" void PutText(const char *text) {
    WriteText(text, TextLength(text));
}

extern "C" void PutNewline(void) {
    WriteText(lineBreak, 2);
}
