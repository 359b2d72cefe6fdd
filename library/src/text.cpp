// Operations on NUL-terminated byte texts, one byte at a time.
//
// This is the reference: the library uses it on processors other than
// x86-64, and every build tests it. text_sse2.cpp gives the same results
// 16 bytes at a time on x86-64.
#include "internal.h"

uint64_t console_detail::TextLength(const char *text) {
    uint64_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

extern "C" uint64_t TextLength(const char *text) {
    return console_detail::TextLength(text);
}

// Measures first, then copies forward one byte at a time: a target below
// an overlapping source gets a correct copy.
extern "C" void TextCopy(const char *source, char *target) {
    const uint64_t count = console_detail::TextLength(source) + 1;
    for (uint64_t i = 0; i < count; ++i)
        target[i] = source[i];
}

// The first pair of bytes that differ, or the NUL they share, decides;
// bytes are compared as unsigned values.
extern "C" int TextCompare(const char *first, const char *second) {
    const unsigned char *a = reinterpret_cast<const unsigned char *>(first);
    const unsigned char *b = reinterpret_cast<const unsigned char *>(second);
    while (*a == *b && *a != 0) {
        ++a;
        ++b;
    }
    return *a - *b;
}
