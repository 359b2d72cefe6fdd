// Operations on NUL-terminated byte texts, and the decimal-digit test.
#include "internal.h"

extern "C" uint64_t TextLength(const char *text) {
    uint64_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

extern "C" void TextCopy(const char *source, char *target) {
    const uint64_t count = TextLength(source) + 1;
    for (uint64_t i = 0; i < count; ++i)
        target[i] = source[i];
}

extern "C" int TextCompare(const char *first, const char *second) {
    const unsigned char *a = reinterpret_cast<const unsigned char *>(first);
    const unsigned char *b = reinterpret_cast<const unsigned char *>(second);
    for (;; ++a, ++b) {
        if (*a != *b)
            return *a < *b ? -1 : 1;
        if (*a == 0)
            return 0;
    }
}

extern "C" bool IsDecimalDigit(char ch) {
    const unsigned char byte = static_cast<unsigned char>(ch);
    return byte >= '0' && byte <= '9';
}
