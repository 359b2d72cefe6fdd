// Line input: one typed line into the caller's buffer, the rest of an
// over-long line discarded.
#include "internal.h"

using namespace console_detail;

namespace {

uint64_t charsRead;
DWORD drainCount;

// Reads and throws away the rest of the current line, through its LF, with
// the input mode set to 0 so that each read returns one character. Stops
// too at end of input or a failing read, so it never spins. The mode is
// put back afterwards; if it cannot be read, it is left alone.
void DiscardRestOfLine() {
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

} // namespace

uint64_t console_detail::GetLine(uint64_t maxChars, char *buffer) {
    if (maxChars == 0)
        return 0;
    if (consoleReady == 0)
        OpenConsoleHandles();
    const DWORD capacity = maxChars > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(maxChars);
    DWORD reported = 0;
    ReadConsoleA(inputHandle, buffer, capacity, &reported, nullptr);
    charsRead = reported < capacity ? reported : capacity;

    // End of input: an empty text, as the count says.
    if (charsRead == 0) {
        buffer[0] = '\0';
        return 0;
    }

    // The line fitted: it ends at its first LF, and at the CR before it.
    for (uint64_t i = 0; i < charsRead; ++i) {
        if (buffer[i] == '\n') {
            charsRead = (i != 0 && buffer[i - 1] == '\r') ? i - 1 : i;
            buffer[charsRead] = '\0';
            return charsRead;
        }
    }

    // A last line with no line break, shorter than the buffer: kept whole.
    if (charsRead < capacity) {
        buffer[charsRead] = '\0';
        return charsRead;
    }

    // The buffer is full and the line goes on: keep what fits before the
    // NUL and discard the rest.
    charsRead = capacity - 1;
    buffer[charsRead] = '\0';
    DiscardRestOfLine();
    return charsRead;
}

extern "C" uint64_t GetLine(uint64_t maxChars, char *buffer) {
    return console_detail::GetLine(maxChars, buffer);
}
