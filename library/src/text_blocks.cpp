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
// (TextCopy's, and TextCompare's of texts at different offsets within a
// block) are unaligned, and made only where the aligned blocks have shown
// that they stay within the text.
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

// Bit i is set where the comparison stops among 16 places: byte i of the
// two differs, or is NUL in both.
inline unsigned StopMask16(__m128i a, __m128i b) {
    // 0xFF where equal, then 0 where equal and NUL or where different.
    const __m128i going = _mm_min_epu8(_mm_cmpeq_epi8(a, b), a);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(going, _mm_setzero_si128())));
}

uint64_t Distance(const void *from, const void *to) {
    return static_cast<uint64_t>(static_cast<const char *>(to) - static_cast<const char *>(from));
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
        return StopMask16(a, b);
    }
    CONSOLE_UNCHECKED_BY_ASAN static unsigned
    StopMaskOfEnds(const unsigned char *a, const unsigned char *b, uint64_t count) {
        const unsigned first = StopMask(Load(reinterpret_cast<const char *>(a)),
                                        Load(reinterpret_cast<const char *>(b)));
        const unsigned last = StopMask(Load(reinterpret_cast<const char *>(a + count - 16)),
                                       Load(reinterpret_cast<const char *>(b + count - 16)));
        return first | last << 16;
    }
};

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
    CONSOLE_TARGET_AVX2 CONSOLE_UNCHECKED_BY_ASAN static unsigned
    StopMaskOfEnds(const unsigned char *a, const unsigned char *b, uint64_t count) {
        return StopMask(Ends(a, count), Ends(b, count));
    }
    // The first 16 of `count` bytes (16 to 32) in the low half, the last
    // 16 in the high half.
    CONSOLE_TARGET_AVX2 CONSOLE_UNCHECKED_BY_ASAN static Vector Ends(const unsigned char *p,
                                                                     uint64_t count) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + count - 16));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(first), last, 1);
    }
};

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
    int (*compare)(const char *first, const char *second);
};

const Operations sse2Operations = {16, sse2::Length, sse2::Copy, sse2::Compare};
#if defined(CONSOLE_TARGET_AVX2)
const Operations avx2Operations = {32, avx2::Length, avx2::Copy, avx2::Compare};
#endif

const Operations &Choose();

uint64_t LengthOnFirstCall(const char *text) {
    return Choose().length(text);
}

void CopyOnFirstCall(const char *source, char *target) {
    Choose().copy(source, target);
}

int CompareOnFirstCall(const char *first, const char *second) {
    return Choose().compare(first, second);
}

const Operations firstCall = {0, LengthOnFirstCall, CopyOnFirstCall, CompareOnFirstCall};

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

extern "C" int TextCompare(const char *first, const char *second) {
    return chosen->compare(first, second);
}
