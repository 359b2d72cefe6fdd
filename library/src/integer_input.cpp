// Signed 64-bit integer input.
#include "internal.h"

using console_detail::lineBreak;
using console_detail::WriteText;

namespace {

// The line as read, and room for its NUL.
char lineBuffer[CONSOLE_INTEGER_LINE_CAPACITY + 1];
const char formatMessage[] = " <invalid signed integer format>";
const char overflowMessage[] = " <64-bit signed integer overflow>";

// Writes a message and then the line break, as PutText and PutNewline do.
template <uint64_t size> Signed64Result Fail(const char (&message)[size]) {
    WriteText(message, size - 1);
    WriteText(lineBreak, 2);
    return Signed64Result{0, true};
}

// Converts the number at `text`, past any blanks, whose line does not end
// before it: a sign, then digits up to the first byte that is not one.
// The magnitude is gathered as an unsigned number and checked against the
// limit of its sign before each step, so nothing overflows.
Signed64Result ScanNumber(const char *text) {
    bool negative = false;
    if (*text == '-' || *text == '+') {
        negative = *text == '-';
        ++text;
    }
    if (!console_detail::IsDecimalDigit(*text))
        return Fail(formatMessage);

    // value * 10 + digit stays within the limit exactly when value is below
    // limit / 10, or equal to it and digit is at most limit % 10.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    const uint64_t lastWhole = limit / 10;
    const uint64_t lastDigit = limit % 10;
    uint64_t value = 0;
    for (; console_detail::IsDecimalDigit(*text); ++text) {
        const uint64_t digit = static_cast<unsigned char>(*text - '0');
        if (value >= lastWhole && (value > lastWhole || digit > lastDigit))
            return Fail(overflowMessage);
        value = value * 10 + digit;
    }
    // The magnitude of the most negative value has no positive twin.
    if (negative)
        return Signed64Result{value == 0 ? 0 : -static_cast<int64_t>(value - 1) - 1, false};
    return Signed64Result{static_cast<int64_t>(value), false};
}

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

} // namespace

// A line of blanks alone, or none, is 0 with no error; otherwise the
// number after the blanks is converted.
extern "C" Signed64Result GetSigned64(void) {
    const uint64_t capacity = CONSOLE_INTEGER_LINE_CAPACITY;
    const uint64_t count = console_detail::ReadInput(lineBuffer, capacity);
    const char *text = lineBuffer;
    if (count != 0 && lineBuffer[count - 1] == '\n') {
        // The usual line, read whole up to its LF, is looked at in place:
        // it ends at its first LF, or at a CR just before it, and the
        // blanks, the sign and the digits hold neither, so the bytes where
        // a scan stops tell whether the line ended there; elsewhere the LF
        // or CR stops the digits as the NUL after a cut line would.
        while (IsBlank(*text))
            ++text;
        if (*text == '\n' || (*text == '\r' && text[1] == '\n'))
            return Signed64Result{0, false};
    } else {
        // Any other read is made the line GetLine would give.
        const char *const end = lineBuffer + console_detail::EndLine(count, capacity, lineBuffer);
        while (text != end && IsBlank(*text))
            ++text;
        if (text == end)
            return Signed64Result{0, false};
    }
    return ScanNumber(text);
}
