// Operations on NUL-terminated byte texts, a block of bytes at a time: 32
// bytes with AVX2 where the processor and the operating system have it, 16
// with SSE2 (every x86-64) otherwise. Which is checked once, at the first
// call of any of them. The results are those of the byte loops in text.cpp,
// the reference, which the tests run as well; text_blocks.h holds the code
// common to both widths.
//
// Reading ahead. A text's length is not known until its NUL is found, so
// the operations read whole blocks at block-aligned addresses: the first
// block may hold bytes before the text, the last one bytes after its NUL.
// A block is read only once the blocks before it have shown no NUL, so
// every block read holds at least one byte of the text; and an aligned
// block (16 or 32 bytes) never straddles two pages. These reads therefore
// never touch a page that the text does not, and cannot fault. The bytes
// outside the text are masked off; no result depends on them. Other reads
// (TextCopy's, and TextCompare's of a second text at another offset within
// 16 bytes) are unaligned but never leave the text.
//
// AddressSanitizer would see the bytes outside the text as overflows, so
// the functions that read aligned blocks are not instrumented by it
// (CONSOLE_UNCHECKED_BY_ASAN); in a sanitized build the bytes that a
// result depends on are read again one at a time where it does check them
// (CheckReadable), so a text without its NUL is still reported. Valgrind
// allows an aligned read that is partly outside a heap block, with the
// outside bytes undefined (its default --partial-loads-ok=yes), and checks
// that no decision depends on them; the text tests run under it.
#include "compiler.h"
#include "internal.h"

#include <immintrin.h>

using console_detail::LowestSetBit;

namespace {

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
CONSOLE_UNCHECKED_BY_ASAN inline unsigned NulMask(const __m128i *block) {
    const __m128i bytes = _mm_load_si128(block);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
}

// Bit i is set where the comparison stops: byte i of the two blocks
// differs, or is NUL in both. The second block may be unaligned.
CONSOLE_UNCHECKED_BY_ASAN inline unsigned StopMask(const __m128i *first,
                                                   const unsigned char *second) {
    const __m128i a = _mm_load_si128(first);
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(second));
    // 0xFF where equal, then 0 where equal and NUL or where different.
    const __m128i going = _mm_min_epu8(_mm_cmpeq_epi8(a, b), a);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(going, _mm_setzero_si128())));
}

// The aligned block that holds the byte at `p`.
const __m128i *BlockOf(const void *p) {
    return reinterpret_cast<const __m128i *>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t{15});
}

// Where `p` lies within its block: 0 to 15.
unsigned OffsetInBlock(const void *p) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p) & 15);
}

uint64_t Distance(const void *from, const void *to) {
    return static_cast<uint64_t>(static_cast<const char *>(to) - static_cast<const char *>(from));
}

// Where TextCompare stops for two texts at different offsets within 16
// bytes. Bytes one at a time up to the first text's next block boundary;
// then its aligned blocks against the same 16 places of the second, read
// unaligned. Such a read is made only once the aligned blocks beneath it
// have shown no NUL of the second text among its first 15 bytes, so it
// never reaches past that text; where they do show one, the last few
// bytes go one at a time again.
CONSOLE_UNCHECKED_BY_ASAN uint64_t StopAtDifferentOffsets(const unsigned char *a,
                                                          const unsigned char *b) {
    uint64_t at = 0;
    for (; OffsetInBlock(a + at) != 0; ++at)
        if (a[at] != b[at] || a[at] == 0)
            return at;
    const __m128i *x = reinterpret_cast<const __m128i *>(a + at);
    const unsigned char *y = b + at;
    const unsigned shift = OffsetInBlock(y); // not 0: the offsets differ
    const __m128i *beneath = BlockOf(y);
    // NULs of the second text from y to the end of the block beneath it.
    unsigned nulHere = NulMask(beneath) >> shift;
    const unsigned before15 = (1u << (shift - 1)) - 1;
    for (;;) {
        if (nulHere != 0)
            break;
        // The second text runs on into the next block: its NULs there,
        // before the last of the 16 places.
        const unsigned nulNext = NulMask(beneath + 1);
        if ((nulNext & before15) != 0)
            break;
        const unsigned stop = StopMask(x, y);
        if (stop != 0)
            return Distance(b, y) + LowestSetBit(stop);
        ++x;
        y += 16;
        ++beneath;
        nulHere = nulNext >> shift;
    }
    for (at = Distance(b, y); a[at] == b[at] && a[at] != 0; ++at) {
    }
    return at;
}

// The blocks of SSE2: 16 bytes.
namespace sse2 {

struct Block {
    static const unsigned size = 16;
    using Vector = __m128i;
    CONSOLE_UNCHECKED_BY_ASAN static Vector LoadAligned(const char *p) {
        return _mm_load_si128(reinterpret_cast<const __m128i *>(p));
    }
    CONSOLE_UNCHECKED_BY_ASAN static Vector Load(const char *p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    }
    CONSOLE_UNCHECKED_BY_ASAN static void Store(char *p, Vector v) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v);
    }
    CONSOLE_UNCHECKED_BY_ASAN static unsigned NulMask(Vector v) {
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
    }
    CONSOLE_UNCHECKED_BY_ASAN static unsigned StopMask(Vector a, Vector b) {
        // 0xFF where equal, then 0 where equal and NUL or where different.
        const __m128i going = _mm_min_epu8(_mm_cmpeq_epi8(a, b), a);
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(going, _mm_setzero_si128())));
    }
};

inline uint64_t StopElsewhere(const unsigned char *a, const unsigned char *b) {
    return StopAtDifferentOffsets(a, b);
}

#define TEXT_TARGET
#include "text_blocks.h"
#undef TEXT_TARGET

} // namespace sse2

#if defined(CONSOLE_TARGET_AVX2)
// The blocks of AVX2: 32 bytes.
namespace avx2 {

struct Block {
    static const unsigned size = 32;
    using Vector = __m256i;
    CONSOLE_TARGET_AVX2 CONSOLE_UNCHECKED_BY_ASAN static Vector LoadAligned(const char *p) {
        return _mm256_load_si256(reinterpret_cast<const __m256i *>(p));
    }
    CONSOLE_TARGET_AVX2 CONSOLE_UNCHECKED_BY_ASAN static Vector Load(const char *p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    }
    CONSOLE_TARGET_AVX2 CONSOLE_UNCHECKED_BY_ASAN static void Store(char *p, Vector v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
    }
    CONSOLE_TARGET_AVX2 CONSOLE_UNCHECKED_BY_ASAN static unsigned NulMask(Vector v) {
        return static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
    }
    CONSOLE_TARGET_AVX2 CONSOLE_UNCHECKED_BY_ASAN static unsigned StopMask(Vector a, Vector b) {
        const __m256i going = _mm256_min_epu8(_mm256_cmpeq_epi8(a, b), a);
        return static_cast<unsigned>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(going, _mm256_setzero_si256())));
    }
};

// Texts at different offsets within 32 bytes may still line up in 16-byte
// blocks.
inline uint64_t StopElsewhere(const unsigned char *a, const unsigned char *b) {
    return sse2::OffsetInBlock(a) == sse2::OffsetInBlock(b) ? sse2::StopAtSameOffset(a, b)
                                                            : StopAtDifferentOffsets(a, b);
}

#define TEXT_TARGET CONSOLE_TARGET_AVX2
#include "text_blocks.h"
#undef TEXT_TARGET

} // namespace avx2
#endif

// The operations of one width.
struct Operations {
    unsigned width;
    uint64_t (*length)(const char *text);
    void (*copy)(const char *source, char *target);
    uint64_t (*stop)(const unsigned char *a, const unsigned char *b);
};

const Operations sse2Operations = {16, sse2::Length, sse2::Copy, sse2::Stop};
#if defined(CONSOLE_TARGET_AVX2)
const Operations avx2Operations = {32, avx2::Length, avx2::Copy, avx2::Stop};
#endif

const Operations &Choose();

uint64_t LengthOnFirstCall(const char *text) {
    return Choose().length(text);
}

void CopyOnFirstCall(const char *source, char *target) {
    Choose().copy(source, target);
}

uint64_t StopOnFirstCall(const unsigned char *a, const unsigned char *b) {
    return Choose().stop(a, b);
}

const Operations firstCall = {0, LengthOnFirstCall, CopyOnFirstCall, StopOnFirstCall};

// The operations in use: until the first call chooses, ones that choose.
const Operations *chosen = &firstCall;

const Operations &Choose() {
#if defined(CONSOLE_TARGET_AVX2)
    if (console_detail::ProcessorHasAvx2()) {
        chosen = &avx2Operations;
        return *chosen;
    }
#endif
    chosen = &sse2Operations;
    return *chosen;
}

} // namespace

bool console_detail::UseTextBlocks(unsigned width) {
    if (width == 16) {
        chosen = &sse2Operations;
        return true;
    }
#if defined(CONSOLE_TARGET_AVX2)
    if (width == 32 && console_detail::ProcessorHasAvx2()) {
        chosen = &avx2Operations;
        return true;
    }
#endif
    return false;
}

uint64_t console_detail::TextLength(const char *text) {
    const uint64_t length = chosen->length(text);
    CheckReadable(text, length + 1);
    return length;
}

extern "C" uint64_t TextLength(const char *text) {
    return console_detail::TextLength(text);
}

extern "C" void TextCopy(const char *source, char *target) {
#if defined(CONSOLE_ASAN)
    // The bytes the copy reads and writes, checked before it moves any.
    const uint64_t count = console_detail::TextLength(source) + 1;
    CheckReadable(target, count);
#endif
    chosen->copy(source, target);
}

extern "C" CONSOLE_UNCHECKED_BY_ASAN int TextCompare(const char *first, const char *second) {
    const unsigned char *a = reinterpret_cast<const unsigned char *>(first);
    const unsigned char *b = reinterpret_cast<const unsigned char *>(second);
    const uint64_t at = chosen->stop(a, b);
    CheckReadable(a, at + 1);
    CheckReadable(b, at + 1);
    return a[at] - b[at];
}
