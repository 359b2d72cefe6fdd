// The text operations under libFuzzer, against the C library's functions:
// TextLength against strlen, TextCopy against memcpy and memmove (into a
// block of exactly the room it needs, and below an overlapping source),
// the order of TextCompare against the sign of strcmp, and IsDecimalDigit
// against isdigit in the "C" locale. The first input byte says where the
// rest is split into the two texts; each text is a heap block of exactly
// its bytes and a NUL, so AddressSanitizer sees any access past it. NUL
// bytes inside the input end a text early, as they would anywhere.
#include "console.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

std::unique_ptr<char[]> Text(const uint8_t *bytes, std::size_t size) {
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), bytes, size);
    text[size] = '\0';
    return text;
}

int Sign(int order) {
    return (order > 0) - (order < 0);
}

[[noreturn]] void Fail(const char *what, const char *first, const char *second, long long expected,
                       long long got) {
    std::fprintf(stderr, "%s of texts of %zu and %zu bytes: expected %lld, got %lld\n", what,
                 std::strlen(first), std::strlen(second), expected, got);
    std::abort();
}

void Expect(const char *what, const char *first, const char *second, long long expected,
            long long got) {
    if (expected != got)
        Fail(what, first, second, expected, got);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t split = data[0] % size;
    const auto first = Text(data + 1, split);
    const auto second = Text(data + 1 + split, size - 1 - split);
    const char *a = first.get();
    const char *b = second.get();
    const std::size_t length = std::strlen(a);

    Expect("TextLength", a, b, static_cast<long long>(length),
           static_cast<long long>(TextLength(a)));
    Expect("TextLength", b, a, static_cast<long long>(std::strlen(b)),
           static_cast<long long>(TextLength(b)));

    // Exactly the room the copy needs.
    std::unique_ptr<char[]> target(new char[length + 1]);
    TextCopy(a, target.get());
    Expect("TextCopy", a, b, 0, std::memcmp(target.get(), a, length + 1));

    // Below an overlapping source: the same as memmove.
    const std::size_t shift = 1 + data[0] % 7;
    std::unique_ptr<char[]> area(new char[shift + length + 1]);
    std::memset(area.get(), '#', shift);
    std::memcpy(area.get() + shift, a, length + 1);
    std::unique_ptr<char[]> expected(new char[shift + length + 1]);
    std::memcpy(expected.get(), area.get(), shift + length + 1);
    std::memmove(expected.get(), expected.get() + shift, length + 1);
    TextCopy(area.get() + shift, area.get());
    Expect("overlapping TextCopy", a, b, 0,
           std::memcmp(area.get(), expected.get(), shift + length + 1));

    Expect("TextCompare", a, b, Sign(std::strcmp(a, b)), Sign(TextCompare(a, b)));
    Expect("TextCompare", b, a, Sign(std::strcmp(b, a)), Sign(TextCompare(b, a)));
    Expect("TextCompare with itself", a, a, 0, TextCompare(a, a));
    Expect("TextCompare with its copy", a, target.get(), 0, TextCompare(a, target.get()));

    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = data[i];
        if (IsDecimalDigit(static_cast<char>(c)) != (std::isdigit(c) != 0)) {
            std::fprintf(stderr, "IsDecimalDigit of byte %u\n", c);
            std::abort();
        }
    }
    return 0;
}
