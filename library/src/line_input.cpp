// Line input: one typed line into the caller's buffer, the rest of an
// over-long line discarded. Integer input reads its lines through here too.
#include "internal.h"

namespace {

DWORD drainCount;

// Reads and throws away the rest of the current line, through its LF, with
// the input mode set to 0 so that each read returns one character. Stops
// too at end of input or a failing read, so it never spins. The mode is
// put back afterwards; if it cannot be read, it is left alone. With line
// input off there is no typed line: the bytes came as they were typed, and
// what follows is left for the next read.
void DiscardRestOfLine() {
    DWORD savedMode = 0;
    const bool haveMode = GetConsoleMode(console_detail::inputHandle, &savedMode) != 0;
    if (haveMode && !(savedMode & ENABLE_LINE_INPUT))
        return;
    if (haveMode)
        SetConsoleMode(console_detail::inputHandle, 0);
    for (;;) {
        char oneByte = 0;
        drainCount = 0;
        const BOOL ok =
            ReadConsoleA(console_detail::inputHandle, &oneByte, 1, &drainCount, nullptr);
        if (!ok || drainCount == 0 || oneByte == '\n')
            break;
    }
    if (haveMode)
        SetConsoleMode(console_detail::inputHandle, savedMode);
}

} // namespace

// One console read of the line into `buffer`, cut at its first LF and at a
// CR before it, NUL-terminated; in line input the rest of a line too long
// for the buffer is read and thrown away.
uint64_t console_detail::GetLine(uint64_t maxChars, char *buffer) {
    if (maxChars == 0)
        return 0;
    const uint64_t capacity = maxChars < maxConsoleCount ? maxChars : maxConsoleCount;
    return EndLine(ReadInput(buffer, capacity), capacity, buffer);
}

uint64_t console_detail::EndLine(uint64_t count, uint64_t capacity, char *buffer) {
    // End of input: an empty text.
    if (count == 0) {
        buffer[0] = '\0';
        return 0;
    }

    // The line fitted: it ends at its first LF, and at the CR before it.
    // A console read ends with the line's LF, so the search looks for one
    // before the last byte read and then tests that byte alone.
    const uint64_t last = count - 1;
    uint64_t i = 0;
    while (i != last && buffer[i] != '\n')
        ++i;
    if (buffer[i] == '\n') {
        const uint64_t length = (i != 0 && buffer[i - 1] == '\r') ? i - 1 : i;
        buffer[length] = '\0';
        return length;
    }

    // A last line with no line break, shorter than the buffer: kept whole.
    if (count < capacity) {
        buffer[count] = '\0';
        return count;
    }

    // The buffer is full and the line goes on: keep what fits before the
    // NUL and discard the rest.
    buffer[capacity - 1] = '\0';
    DiscardRestOfLine();
    return capacity - 1;
}

extern "C" uint64_t GetLine(uint64_t maxChars, char *buffer) {
    return console_detail::GetLine(maxChars, buffer);
}
