// Operations on NUL-terminated byte texts, and the decimal-digit test.
//
// Where the processor has SSE2 (every x86-64 does), TextLength looks at 16
// bytes at a time, TextCopy moves 16 at a time, and so does TextCompare
// when both texts sit alike within 16 bytes (otherwise it goes one byte
// at a time).
//
// Reading ahead. A text's length is not known until its NUL is found, so
// TextLength and TextCompare read whole 16-byte blocks at 16-byte aligned
// addresses: the first block may hold bytes before the text, the last one
// bytes after its NUL. A block is read only once the blocks before it
// have shown no NUL, so every block read holds at least one byte of the
// text; and an aligned block never straddles two pages. These reads
// therefore never touch a page that the text does not, and cannot fault.
// The bytes outside the text are masked off; no result depends on them.
//
// AddressSanitizer would see those bytes as overflows, so the two
// functions are not instrumented by it; in a sanitized build the bytes a
// result depends on are read again one at a time where it does check them
// (CheckReadable), so a text without its NUL is still reported. Valgrind
// allows an aligned read that is partly outside a heap block, with the
// outside bytes undefined (its default --partial-loads-ok=yes), and checks
// that no decision depends on them; tests/CMakeLists.txt runs the text
// tests under it.
#include "internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define CONSOLE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CONSOLE_ASAN 1
#endif
#endif

// Reads aligned blocks that may reach past the text (see above).
#define READS_ALIGNED_BLOCKS __attribute__((no_sanitize("address")))

namespace {

#if defined(__SSE2__)

#if defined(CONSOLE_ASAN)
// Reads `count` bytes from `bytes` one at a time, so that AddressSanitizer
// reports any of them that the program may not read.
void CheckReadable(const void *bytes, uint64_t count) {
    const volatile unsigned char *p = static_cast<const volatile unsigned char *>(bytes);
    for (uint64_t i = 0; i < count; ++i)
        (void)p[i];
}
#else
inline void CheckReadable(const void *, uint64_t) {}
#endif

// Bit i is set when byte i of the aligned block is NUL.
READS_ALIGNED_BLOCKS inline unsigned NulMask(const __m128i *block) {
    const __m128i bytes = _mm_load_si128(block);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
}

// Bit i is set when byte i of the two aligned blocks differs, or is NUL in
// both: the positions where a comparison stops.
READS_ALIGNED_BLOCKS inline unsigned StopMask(const __m128i *first, const __m128i *second) {
    const __m128i a = _mm_load_si128(first);
    const __m128i b = _mm_load_si128(second);
    // 0xFF where equal, then 0 where equal and NUL or where different.
    const __m128i going = _mm_min_epu8(_mm_cmpeq_epi8(a, b), a);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(going, _mm_setzero_si128())));
}

const __m128i *BlockOf(const void *p) {
    return reinterpret_cast<const __m128i *>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t{15});
}

unsigned OffsetInBlock(const void *p) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p) & 15);
}

#endif

} // namespace

#if defined(__SSE2__)

extern "C" READS_ALIGNED_BLOCKS uint64_t TextLength(const char *text) {
    const __m128i *block = BlockOf(text);
    // The first block: the bytes in it before the text are shifted out.
    unsigned nul = NulMask(block) >> OffsetInBlock(text);
    uint64_t length;
    if (nul != 0) {
        length = static_cast<unsigned>(__builtin_ctz(nul));
    } else {
#pragma GCC unroll 4
        do
            nul = NulMask(++block);
        while (nul == 0);
        length = static_cast<uint64_t>(reinterpret_cast<const char *>(block) - text) +
                 static_cast<unsigned>(__builtin_ctz(nul));
    }
    CheckReadable(text, length + 1);
    return length;
}

// Moves 16 bytes at a time from the first byte forward, each block read
// before it is written, and the last 16 bytes read before anything is
// written: a target that lies below an overlapping source gets a correct
// copy, as with a copy of one byte at a time.
extern "C" void TextCopy(const char *source, char *target) {
    const uint64_t count = TextLength(source) + 1;
    if (count < 16) {
        for (uint64_t i = 0; i < count; ++i)
            target[i] = source[i];
        return;
    }
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + count - 16));
#pragma GCC unroll 4
    for (uint64_t i = 0; i < count - 16; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(target + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + i)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(target + count - 16), last);
}

extern "C" READS_ALIGNED_BLOCKS int TextCompare(const char *first, const char *second) {
    const unsigned char *a = reinterpret_cast<const unsigned char *>(first);
    const unsigned char *b = reinterpret_cast<const unsigned char *>(second);
    uint64_t at = 0; // where the comparison stops
    const unsigned offset = OffsetInBlock(a);
    if (offset == OffsetInBlock(b)) {
        // Both texts sit alike in their blocks: compare block by block.
        const __m128i *x = BlockOf(a);
        const __m128i *y = BlockOf(b);
        unsigned stop = StopMask(x, y) >> offset;
        if (stop != 0) {
            at = static_cast<unsigned>(__builtin_ctz(stop));
        } else {
#pragma GCC unroll 4
            do
                stop = StopMask(++x, ++y);
            while (stop == 0);
            at = static_cast<uint64_t>(reinterpret_cast<const unsigned char *>(x) - a) +
                 static_cast<unsigned>(__builtin_ctz(stop));
        }
    } else {
        while (a[at] == b[at] && a[at] != 0)
            ++at;
    }
    CheckReadable(a, at + 1);
    CheckReadable(b, at + 1);
    return a[at] - b[at];
}

#else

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
    while (*a == *b && *a != 0) {
        ++a;
        ++b;
    }
    return *a - *b;
}

#endif

extern "C" bool IsDecimalDigit(char ch) {
    return console_detail::IsDigitByte(ch);
}
