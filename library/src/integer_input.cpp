// Signed 64-bit integer input.
#include "internal.h"

using console_detail::WriteText;

namespace {

char lineBuffer[81];
const char formatMessage[] = " <invalid signed integer format>";
const char overflowMessage[] = " <64-bit signed integer overflow>";
const char lineBreak[] = "\r\n";

// Writes a message and then the line break, as PutText and PutNewline do.
template <uint64_t size> Signed64Result Fail(const char (&message)[size]) {
    WriteText(message, size - 1);
    WriteText(lineBreak, 2);
    return Signed64Result{0, true};
}

// Gathers the magnitude in `text` from `digits`, its first digit, checked
// against the limit of its sign before each step, so that nothing
// overflows. For more digits than the quick loop of ScanSigned64 takes.
Signed64Result ScanLong(const char *digits, bool negative) {
    // value * 10 + digit stays within the limit exactly when value is below
    // limit / 10, or equal to it and digit is at most limit % 10.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    const uint64_t lastWhole = limit / 10;
    const uint64_t lastDigit = limit % 10;
    uint64_t value = 0;
    for (; console_detail::IsDecimalDigit(*digits); ++digits) {
        const uint64_t digit = static_cast<unsigned char>(*digits - '0');
        if (value >= lastWhole && (value > lastWhole || digit > lastDigit))
            return Fail(overflowMessage);
        value = value * 10 + digit;
    }
    if (!negative)
        return Signed64Result{static_cast<int64_t>(value), false};
    return Signed64Result{value == 0 ? 0 : -static_cast<int64_t>(value - 1) - 1, false};
}

// Converts the first `length` characters of `text` (NUL-terminated after
// them).
Signed64Result ScanSigned64(uint64_t length, const char *text) {
    if (length == 0)
        return Signed64Result{0, false};
    while (*text == ' ' || *text == '\t') {
        ++text;
        if (--length == 0)
            return Signed64Result{0, false};
    }
    bool negative = false;
    if (*text == '-' || *text == '+') {
        negative = *text == '-';
        ++text;
    }
    if (!console_detail::IsDecimalDigit(*text))
        return Fail(formatMessage);

    // Up to 18 digits stay below 10^18, within either limit, so the usual
    // number is gathered with no check per digit; the unsigned arithmetic
    // wraps harmlessly when there are more, and those are gathered again
    // with checks.
    const char *const digits = text;
    uint64_t value = 0;
    for (uint64_t digit; (digit = static_cast<unsigned char>(*text - '0')) <= 9; ++text)
        value = value * 10 + digit;
    if (text - digits > 18)
        return ScanLong(digits, negative);
    const int64_t magnitude = static_cast<int64_t>(value);
    return Signed64Result{negative ? -magnitude : magnitude, false};
}

} // namespace

extern "C" Signed64Result GetSigned64(void) {
    const uint64_t count = console_detail::ReadLine(80, lineBuffer);
    return ScanSigned64(count, lineBuffer);
}
