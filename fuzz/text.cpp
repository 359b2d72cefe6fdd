// The text operations under libFuzzer, against the C library's functions:
// TextLength against strlen, TextCopy against memcpy and memmove (into a
// target of exactly the room it needs, and below an overlapping source),
// the order of TextCompare against the sign of strcmp, and IsDecimalDigit
// against isdigit in the "C" locale.
//
// The input is laid out as
//
//   split      1 byte: where the rest is cut into the two texts (modulo its size)
//   placement  1 byte for each text: bit 7 set puts the text so that its
//              NUL is the last readable byte before a page that cannot be
//              read; otherwise it goes into a heap block of exactly its
//              bytes and NUL after bits 0-4 bytes of filler (the byte
//              itself), so it can sit anywhere within a 32-byte block
//   shift      1 byte: how far below an overlapping source a copy goes (1-32)
//   texts      the rest; a NUL inside a text ends it early, as anywhere
//
// The operations read whole 16-byte blocks and are not all instrumented
// by AddressSanitizer, so the unreadable page is the check that holds for
// every read: one past a text's NUL there faults.
#include "console.h"
#include "facts.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using facts::Sign;

const std::size_t kMaxText = 8192;

// Readable pages followed by one that is not.
class Guarded {
  public:
    Guarded() {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        usable_ = (kMaxText + 64 + page - 1) / page * page;
        void *p = mmap(nullptr, usable_ + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                       -1, 0);
        if (p == MAP_FAILED || mprotect(static_cast<char *>(p) + usable_, page, PROT_NONE) != 0)
            std::abort();
        start_ = static_cast<char *>(p);
    }
    // Room for `size` bytes that end right before the unreadable page.
    char *End(std::size_t size) const {
        return start_ + usable_ - size;
    }

  private:
    char *start_;
    std::size_t usable_;
};

Guarded firstPage, secondPage;

// Places `text` and its NUL as `placement` says; returns where it starts.
char *Place(std::string text, unsigned placement, const Guarded &page,
            std::unique_ptr<char[]> &heap) {
    const char filler = static_cast<char>(placement);
    if (placement & 0x80u) {
        text = text.substr(0, text.find('\0')); // its only NUL ends the page
        char *at = page.End(text.size() + 1);
        std::memset(at - 32, filler, 32);
        std::memcpy(at, text.c_str(), text.size() + 1);
        return at;
    }
    const std::size_t offset = placement & 31u;
    heap.reset(new char[offset + text.size() + 1]);
    std::memset(heap.get(), filler, offset);
    std::memcpy(heap.get() + offset, text.c_str(), text.size() + 1);
    return heap.get() + offset;
}

[[noreturn]] void Fail(const char *what, const char *first, const char *second, long long expected,
                       long long got) {
    std::fprintf(stderr,
                 "%s of texts of %zu and %zu bytes at %u and %u within 32: "
                 "expected %lld, got %lld\n",
                 what, std::strlen(first), std::strlen(second),
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(first) & 31),
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(second) & 31), expected, got);
    std::abort();
}

void Expect(const char *what, const char *first, const char *second, long long expected,
            long long got) {
    if (expected != got)
        Fail(what, first, second, expected, got);
}

void CheckTexts(const uint8_t *data, std::size_t size);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    if (size < 4 || size - 4 > kMaxText)
        return 0;
    CheckTexts(data, size);
    return 0;
}

namespace {

void CheckTexts(const uint8_t *data, std::size_t size) {
    const std::string texts(reinterpret_cast<const char *>(data + 4), size - 4);
    const std::size_t split = texts.empty() ? 0 : data[0] % texts.size();
    std::unique_ptr<char[]> firstHeap, secondHeap;
    const char *a = Place(texts.substr(0, split), data[1], firstPage, firstHeap);
    const char *b = Place(texts.substr(split), data[2], secondPage, secondHeap);
    const std::size_t length = std::strlen(a);

    Expect("TextLength", a, b, static_cast<long long>(length),
           static_cast<long long>(TextLength(a)));
    Expect("TextLength", b, a, static_cast<long long>(std::strlen(b)),
           static_cast<long long>(TextLength(b)));

    Expect("TextCompare", a, b, Sign(std::strcmp(a, b)), Sign(TextCompare(a, b)));
    Expect("TextCompare", b, a, Sign(std::strcmp(b, a)), Sign(TextCompare(b, a)));
    Expect("TextCompare with itself", a, a, 0, TextCompare(a, a));

    // Exactly the room the copy needs, on the heap and before the
    // unreadable page (in place of the second text, no longer needed).
    std::unique_ptr<char[]> target(new char[length + 1]);
    TextCopy(a, target.get());
    Expect("TextCopy", a, b, 0, std::memcmp(target.get(), a, length + 1));
    Expect("TextCompare with its copy", a, target.get(), 0, TextCompare(a, target.get()));
    char *atEnd = secondPage.End(length + 1);
    TextCopy(a, atEnd);
    Expect("TextCopy up to a page end", a, atEnd, 0, std::memcmp(atEnd, a, length + 1));

    // Below an overlapping source: the same as memmove.
    const std::size_t shift = 1 + data[3] % 32;
    std::unique_ptr<char[]> area(new char[shift + length + 1]);
    std::memset(area.get(), '#', shift);
    std::memcpy(area.get() + shift, a, length + 1);
    std::unique_ptr<char[]> expected(new char[shift + length + 1]);
    std::memcpy(expected.get(), area.get(), shift + length + 1);
    std::memmove(expected.get(), expected.get() + shift, length + 1);
    TextCopy(area.get() + shift, area.get());
    Expect("overlapping TextCopy", a, b, 0,
           std::memcmp(area.get(), expected.get(), shift + length + 1));

    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char c = data[i];
        if (IsDecimalDigit(static_cast<char>(c)) != (std::isdigit(c) != 0)) {
            std::fprintf(stderr, "IsDecimalDigit of byte %u\n", c);
            std::abort();
        }
    }
}

} // namespace
