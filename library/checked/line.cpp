// The checked library's lines on standard error.
#include "line.h"

#include "console_kernel.h"
#include "host.h"
#include "internal.h"

namespace console_checked {

void Line::AddChar(char c) {
    // Bytes past the 640th are dropped without a sign here; the other Add methods all append
    // through this one, so none can overrun the buffer.
    if (length < sizeof bytes)
        bytes[length++] = c;
}

void Line::Add(const char *text) {
    while (*text != '\0')
        AddChar(*text++);
}

void Line::AddDecimal(uint64_t value) {
    char digits[20];
    int count = 0;
    // The digits come out lowest first and are added backwards; 20 places hold the largest value,
    // 18446744073709551615, and the loop runs once for 0.
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        AddChar(digits[--count]);
}

void Line::AddSigned(int64_t value) {
    // Negated as unsigned, because -9223372036854775808 has no positive counterpart in int64_t.
    const uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    AddChar(value < 0 ? '-' : '+');
    AddDecimal(magnitude);
}

void Line::AddHex(uint64_t value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        AddChar("0123456789ABCDEF"[(value >> shift) & 15]);
}

void Line::AddShortHex(uint64_t value) {
    Add("0x");
    int digits = 1;
    // For 0x1C, value >> 4 is 1 and value >> 8 is 0, so two digits. The test against 16 comes
    // first because a shift by 64 bits would be undefined.
    while (digits < 16 && (value >> (4 * digits)) != 0)
        ++digits;
    AddHex(value, digits);
}

void Line::AddQuoted(const char *text, uint64_t count, uint64_t limit) {
    AddChar('"');
    for (uint64_t i = 0; i < count && i < limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            AddChar('\\');
            AddChar(static_cast<char>(c));
        } else if (c == '\r') {
            Add("\\r");
        } else if (c == '\n') {
            Add("\\n");
        } else if (c == '\t') {
            Add("\\t");
        } else if (c < 32 || c >= 127) {
            Add("\\x");
            AddHex(c, 2);
        } else {
            AddChar(static_cast<char>(c));
        }
    }
    AddChar('"');
    if (count > limit)
        Add("...");
}

void Line::AddPlace(uint64_t returnAddress) {
    char label[96];
    uint64_t offset = 0;
    // The label of the call instruction, which ends where the return
    // address starts: a call that ends a procedure is its own, not the
    // next label's.
    if (LabelOf(returnAddress - 1, label, sizeof label, &offset)) {
        Add(label);
        Add("+");
        // The offset belongs to the byte before the return address, so 1 is added back: an offset
        // of 0x1B is shown as 0x1C.
        AddShortHex(offset + 1);
        Add(" (");
        AddHex64(returnAddress);
        Add(")");
    } else {
        AddHex64(returnAddress);
        Add(" (");
        Add(labelHint);
        AddShortHex(AddressInFile(returnAddress));
        Add(")");
    }
}

void Line::Write() {
    Add(console_detail::lineBreak);
    // A full buffer may have lost the break or part of it, so the last two bytes are overwritten
    // with CR LF.
    if (length == sizeof bytes) {
        // Cut short: still one whole line.
        bytes[length - 2] = '\r';
        bytes[length - 1] = '\n';
    }
    DWORD written = 0;
    WriteConsoleA(GetStdHandle(STD_ERROR_HANDLE), bytes, length, &written, nullptr);
}

} // namespace console_checked
