// Operations on NUL-terminated byte texts, 16 bytes at a time with SSE2
// (every x86-64 has it); the byte loops in text.cpp are the reference.
//
// The aligned reads are safe: a 16-byte read at a 16-aligned address never
// crosses a page, and a block is read only after the blocks before it
// showed no NUL, so it holds a byte of the text; the bytes around the text
// are masked off. Unaligned reads are made only where aligned ones showed
// that the text goes on. Valgrind accepts an aligned read partly outside a
// heap block; AddressSanitizer does not, so these functions are not
// instrumented, and in a sanitized build the bytes a result depends on are
// read again one at a time (CheckReadable).
#include "compiler.h"
#include "internal.h"

#include <emmintrin.h>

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

CONSOLE_UNCHECKED_BY_ASAN inline __m128i LoadAligned(const void *p) {
    return _mm_load_si128(static_cast<const __m128i *>(p));
}

CONSOLE_UNCHECKED_BY_ASAN inline __m128i Load(const void *p) {
    return _mm_loadu_si128(static_cast<const __m128i *>(p));
}

CONSOLE_UNCHECKED_BY_ASAN inline void Store(void *p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i *>(p), v);
}

// Bit i is set where byte i is NUL.
inline unsigned NulMask(__m128i v) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
}

// Bit i is set where byte i decides a comparison: the two bytes differ,
// or both are NUL.
inline unsigned DecidingMask(__m128i a, __m128i b) {
    // 0xFF where equal, then 0 where equal and NUL or where different.
    const __m128i going = _mm_min_epu8(_mm_cmpeq_epi8(a, b), a);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(going, _mm_setzero_si128())));
}

inline unsigned OffsetInBlock(const void *p) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p) & 15u);
}

inline const unsigned char *BlockOf(const void *p) {
    return reinterpret_cast<const unsigned char *>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t{15});
}

inline uint64_t Distance(const void *from, const void *to) {
    return static_cast<uint64_t>(static_cast<const unsigned char *>(to) -
                                 static_cast<const unsigned char *>(from));
}

CONSOLE_UNCHECKED_BY_ASAN inline uint64_t Length(const char *text) {
    const unsigned char *block = BlockOf(text);
    // The first block: the bytes in it before the text are shifted out.
    unsigned nul = NulMask(LoadAligned(block)) >> OffsetInBlock(text);
    if (nul != 0)
        return LowestSetBit(nul);
    CONSOLE_UNROLL_4
    do {
        block += 16;
        nul = NulMask(LoadAligned(block));
    } while (nul == 0);
    return Distance(text, block) + LowestSetBit(nul);
}

// Where a comparison stops for texts at the same offset within a block:
// their blocks line up, so both are read as aligned blocks, and a stop
// (a NUL in one text is a difference unless the other has it too) comes
// no later than the first NUL of either.
CONSOLE_UNCHECKED_BY_ASAN inline uint64_t DecidingPlaceAtSameOffset(const unsigned char *a,
                                                                    const unsigned char *b) {
    const unsigned char *x = BlockOf(a);
    const unsigned char *y = BlockOf(b);
    const unsigned offset = OffsetInBlock(a);
    unsigned stop = DecidingMask(LoadAligned(x), LoadAligned(y)) >> offset;
    if (stop != 0)
        return LowestSetBit(stop);
    uint64_t at = 0; // from the blocks' start, the same in both texts
    CONSOLE_UNROLL_4
    do {
        at += 16;
        stop = DecidingMask(LoadAligned(x + at), LoadAligned(y + at));
    } while (stop == 0);
    return at - offset + LowestSetBit(stop);
}

// True when the 16 bytes from `p` hold no NUL, as the aligned blocks
// beneath them show: the second is read only where the first shows no NUL
// from `p` on.
CONSOLE_UNCHECKED_BY_ASAN inline bool SixteenWithoutNul(const unsigned char *p) {
    const unsigned char *block = BlockOf(p);
    const unsigned shift = OffsetInBlock(p);
    if ((NulMask(LoadAligned(block)) >> shift) != 0)
        return false;
    return shift == 0 || (NulMask(LoadAligned(block + 16)) & ((1u << shift) - 1)) == 0;
}

// Where a comparison stops for texts at different offsets. First the
// first 16 bytes of both, read unaligned where neither holds a NUL. Then,
// from the first text's next block boundary on, its aligned blocks against
// unaligned reads of the second, each made once the second's aligned
// blocks beneath it show no NUL in its 16 bytes (the block beneath one
// read is the first beneath the next: its mask is carried). Where a NUL
// is near, the rest (at most 16 bytes) is compared one byte at a time.
CONSOLE_UNCHECKED_BY_ASAN inline uint64_t DecidingPlaceAtOtherOffsets(const unsigned char *a,
                                                                      const unsigned char *b) {
    const unsigned char *x = a;
    const unsigned char *y = b;
    if (SixteenWithoutNul(a) && SixteenWithoutNul(b)) {
        const unsigned first = DecidingMask(Load(a), Load(b));
        if (first != 0)
            return LowestSetBit(first);
        const unsigned head = 16 - OffsetInBlock(a);
        x += head;
        y += head;
        const unsigned shift = OffsetInBlock(y); // not 0: the offsets differ
        const unsigned char *beneath = BlockOf(y);
        unsigned nulHere = NulMask(LoadAligned(beneath)) >> shift;
        const unsigned inNext = (1u << shift) - 1;
        while (nulHere == 0) {
            const unsigned nulNext = NulMask(LoadAligned(beneath + 16));
            if ((nulNext & inNext) != 0)
                break;
            const unsigned stop = DecidingMask(LoadAligned(x), Load(y));
            if (stop != 0)
                return Distance(a, x) + LowestSetBit(stop);
            x += 16;
            y += 16;
            beneath += 16;
            nulHere = nulNext >> shift;
        }
    }
    while (*x == *y && *x != 0) {
        ++x;
        ++y;
    }
    return Distance(a, x);
}

// Copies `count` bytes, the text and its NUL, forward. Every byte is read
// before anything is written over it when the target lies below an
// overlapping source: each 16 bytes are read before they are written, a
// little lower, and the last 16 are read first.
CONSOLE_UNCHECKED_BY_ASAN inline void Copy(const char *source, char *target, uint64_t count) {
    if (count >= 16) {
        const __m128i last = Load(source + count - 16);
        CONSOLE_UNROLL_4
        for (uint64_t at = 0; at + 16 < count; at += 16)
            Store(target + at, Load(source + at));
        Store(target + count - 16, last);
    } else if (count >= 8) {
        // Fewer than 16: two moves that overlap, both read before either
        // is written.
        const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(source));
        const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(source + count - 8));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(target), first);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(target + count - 8), last);
    } else if (count >= 4) {
        const __m128i first = _mm_loadu_si32(source);
        const __m128i last = _mm_loadu_si32(source + count - 4);
        _mm_storeu_si32(target, first);
        _mm_storeu_si32(target + count - 4, last);
    } else {
        const char first = source[0], middle = source[count / 2], last = source[count - 1];
        target[0] = first;
        target[count / 2] = middle;
        target[count - 1] = last;
    }
}

} // namespace

uint64_t console_detail::TextLength(const char *text) {
    const uint64_t length = Length(text);
    CheckReadable(text, length + 1);
    return length;
}

extern "C" uint64_t TextLength(const char *text) {
    return console_detail::TextLength(text);
}

extern "C" CONSOLE_UNCHECKED_BY_ASAN void TextCopy(const char *source, char *target) {
    const uint64_t count = Length(source) + 1;
    // The bytes the copy reads and writes, checked before it moves any.
    CheckReadable(source, count);
    CheckReadable(target, count);
    Copy(source, target, count);
}

// The difference of the bytes where the comparison stops, as unsigned
// values.
extern "C" CONSOLE_UNCHECKED_BY_ASAN int TextCompare(const char *first, const char *second) {
    const unsigned char *a = reinterpret_cast<const unsigned char *>(first);
    const unsigned char *b = reinterpret_cast<const unsigned char *>(second);
    const uint64_t at = OffsetInBlock(a) == OffsetInBlock(b) ? DecidingPlaceAtSameOffset(a, b)
                                                             : DecidingPlaceAtOtherOffsets(a, b);
    CheckReadable(a, at + 1);
    CheckReadable(b, at + 1);
    return a[at] - b[at];
}
