// Line input: one typed line into the caller's buffer, the rest of an
// over-long line discarded.
#include "internal.h"

using namespace console_detail;

namespace {

DWORD drainCount;

} // namespace

// Reads and throws away the rest of the current line, through its LF, with
// the input mode set to 0 so that each read returns one character. Stops
// too at end of input or a failing read, so it never spins. The mode is
// put back afterwards; if it cannot be read, it is left alone.
void console_detail::DiscardRestOfLine() {
    DWORD savedMode = 0;
    const bool haveMode = GetConsoleMode(inputHandle, &savedMode) != 0;
    if (haveMode)
        SetConsoleMode(inputHandle, 0);
    for (;;) {
        char oneByte = 0;
        drainCount = 0;
        const BOOL ok = ReadConsoleA(inputHandle, &oneByte, 1, &drainCount, nullptr);
        if (!ok || drainCount == 0 || oneByte == '\n')
            break;
    }
    if (haveMode)
        SetConsoleMode(inputHandle, savedMode);
}

uint64_t console_detail::GetLine(uint64_t maxChars, char *buffer) {
    if (maxChars == 0)
        return 0;
    return ReadLine(maxChars, buffer);
}

extern "C" uint64_t GetLine(uint64_t maxChars, char *buffer) {
    return console_detail::GetLine(maxChars, buffer);
}
