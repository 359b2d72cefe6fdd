// One line of the checked library's output on standard error (a report,
// a trace line, a row of a dump), built up in place and written in one
// console write. Nothing here calls more than the kernel services.
#ifndef CONSOLE_CHECKED_LINE_H
#define CONSOLE_CHECKED_LINE_H

#include <stdint.h>

namespace console_checked {

struct Line {
    char bytes[640];
    uint32_t length = 0;

    void Add(const char *text);
    void AddChar(char c);
    void AddDecimal(uint64_t value);
    void AddSigned(int64_t value); // with its sign always, as PutSigned64
    void AddHex(uint64_t value, int digits);
    void AddHex64(uint64_t value) {
        AddHex(value, 16);
    }
    // "0x" and the value's digits without leading zeros.
    void AddShortHex(uint64_t value);
    // `count` bytes of a text at `text` in double quotes, the unprintable
    // ones escaped, cut after `limit` bytes with "..." after the quote.
    void AddQuoted(const char *text, uint64_t count, uint64_t limit);
    // Where a call was made: "main+0x1c (0000000000401023)", or the
    // address and how to find its label.
    void AddPlace(uint64_t returnAddress);
    // Ends the line with CR LF and writes it to standard error.
    void Write();
};

} // namespace console_checked

#endif
