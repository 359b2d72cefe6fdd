// The text operations over blocks of one width, included by text_blocks.cpp
// once for each width inside a namespace of its own. Before it, that
// namespace defines `Block` (the width's operations) and TEXT_TARGET (the
// compiler target its code needs); text_blocks.cpp says how the blocks are
// read and why those reads are safe.
//
//   Block::size                      bytes in a block: 16 or 32
//   Block::Vector                    a block's bytes in a register
//   Block::LoadAligned(p), Load(p)   a block at a block-aligned address / anywhere
//   Block::Store(p, v)               a block anywhere
//   Block::NulMask(v)                bit i set where byte i is NUL
//   Block::StopMask(a, b)            bit i set where byte i differs or is NUL in both
//   Block::StopMaskOfEnds(a, b, n)   the same for the first and the last 16 of the
//                                    n bytes (16 to 32) at a and b, in bits 0-15
//                                    and 16-31

const unsigned W = Block::size;

TEXT_TARGET inline const char *BlockOf(const void *p) {
    return reinterpret_cast<const char *>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t{W - 1});
}

TEXT_TARGET inline unsigned OffsetInBlock(const void *p) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p) & (W - 1));
}

TEXT_TARGET CONSOLE_UNCHECKED_BY_ASAN inline uint64_t Length(const char *text) {
    const char *block = BlockOf(text);
    // The first block: the bytes in it before the text are shifted out.
    unsigned nul = Block::NulMask(Block::LoadAligned(block)) >> OffsetInBlock(text);
    if (nul != 0)
        return LowestSetBit(nul);
    CONSOLE_UNROLL_4
    do {
        block += W;
        nul = Block::NulMask(Block::LoadAligned(block));
    } while (nul == 0);
    return Distance(text, block) + LowestSetBit(nul);
}

// Copies `count` bytes (1 to W) with a few moves that overlap, every byte
// read before any is written.
TEXT_TARGET CONSOLE_UNCHECKED_BY_ASAN inline void CopyShort(const char *source, char *target,
                                                            uint64_t count) {
    if (count >= 16) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i *>(source));
        const __m128i last =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + count - 16));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(target), first);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(target + count - 16), last);
    } else if (count >= 8) {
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

// One pass: the source's aligned blocks are read one after another until
// one holds the NUL, and each block's bytes are written as soon as the
// block after it has been read; then the last W bytes, up to the NUL.
// Every byte is read before anything is written over it when the target
// lies below an overlapping source, so the copy is that of one byte at a
// time from the first.
TEXT_TARGET CONSOLE_UNCHECKED_BY_ASAN inline void Copy(const char *source, char *target) {
    const char *block = BlockOf(source);
    const unsigned offset = OffsetInBlock(source);
    unsigned nul = Block::NulMask(Block::LoadAligned(block)) >> offset;
    if (nul != 0)
        return CopyShort(source, target, LowestSetBit(nul) + 1);
    block += W;
    typename Block::Vector previous = Block::LoadAligned(block);
    nul = Block::NulMask(previous);
    uint64_t at = W - offset; // where the bytes of `previous` go
    if (nul != 0 && at + LowestSetBit(nul) + 1 <= W)
        return CopyShort(source, target, at + LowestSetBit(nul) + 1);
    // The first W bytes hold no NUL: both blocks they lie in have shown none
    // (or the one that does holds it past them).
    const typename Block::Vector head = Block::Load(source);
    if (nul == 0) {
        typename Block::Vector next = Block::LoadAligned(block + W);
        CONSOLE_UNROLL_4
        while ((nul = Block::NulMask(next)) == 0) {
            Block::Store(target + at, previous);
            previous = next;
            block += W;
            at += W;
            next = Block::LoadAligned(block + W);
        }
        at += W; // the NUL's block follows that of `previous`
        const uint64_t count = at + LowestSetBit(nul) + 1;
        const typename Block::Vector last = Block::Load(source + count - W);
        Block::Store(target + at - W, previous);
        Block::Store(target, head);
        Block::Store(target + count - W, last);
        return;
    }
    // The NUL is in the second block, past the first W bytes.
    const uint64_t count = at + LowestSetBit(nul) + 1;
    const typename Block::Vector last = Block::Load(source + count - W);
    Block::Store(target, head);
    Block::Store(target + count - W, last);
}

// Bit i is set where place i of the W places from `p` holds a NUL, as far
// as the aligned blocks beneath them show: the second of those is read
// only when the first shows no NUL from `p` on, so only the lowest bit set
// is sure to be right.
TEXT_TARGET CONSOLE_UNCHECKED_BY_ASAN inline unsigned NulsAhead(const unsigned char *p) {
    const char *block = BlockOf(p);
    const unsigned skip = OffsetInBlock(p);
    const unsigned here = Block::NulMask(Block::LoadAligned(block)) >> skip;
    if (here != 0 || skip == 0)
        return here;
    return Block::NulMask(Block::LoadAligned(block + W)) << (W - skip);
}

// Where a comparison stops among the first `count` bytes (1 to W) of the
// texts at `a` and `b`, all of which may be read: `count` if it does not.
// A few loads that overlap cover them, as in CopyShort.
TEXT_TARGET CONSOLE_UNCHECKED_BY_ASAN inline uint64_t
StopWithin(const unsigned char *a, const unsigned char *b, uint64_t count) {
    if (count >= 16) {
        const unsigned stop = Block::StopMaskOfEnds(a, b, count);
        if (stop == 0)
            return count;
        const unsigned i = LowestSetBit(stop);
        return i < 16 ? i : count - 32 + i;
    }
    if (count >= 8) {
        // The first 8 places in the low half, the last 8 in the high half.
        const __m128i x =
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(a)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i *>(a + count - 8)));
        const __m128i y =
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(b)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i *>(b + count - 8)));
        const unsigned stop = StopMask16(x, y);
        if (stop == 0)
            return count;
        const unsigned i = LowestSetBit(stop);
        return i < 8 ? i : count - 16 + i;
    }
    if (count >= 4) {
        // The first 4 places, then the last 4; the 8 bytes above are 0 in
        // both and stop every comparison, so their bits are masked off.
        const __m128i x = _mm_unpacklo_epi32(_mm_loadu_si32(a), _mm_loadu_si32(a + count - 4));
        const __m128i y = _mm_unpacklo_epi32(_mm_loadu_si32(b), _mm_loadu_si32(b + count - 4));
        const unsigned stop = StopMask16(x, y) & 0xFFu;
        if (stop == 0)
            return count;
        const unsigned i = LowestSetBit(stop);
        return i < 4 ? i : count - 8 + i;
    }
    for (uint64_t i = 0; i < count; ++i)
        if (a[i] != b[i] || a[i] == 0)
            return i;
    return count;
}

// Where a comparison stops for two texts at different offsets within a
// block. First the first W places, as far as both texts go, which settles
// short texts at once. Then, from the first text's block boundary on, its
// aligned blocks against the same W places of the second, read unaligned.
// Such a read is made only once the second text's aligned blocks beneath
// it have shown no NUL among its first W - 1 bytes, so it never reaches
// past that text; where they do show one, the bytes up to the first NUL of
// either text are compared as in the first step.
TEXT_TARGET CONSOLE_UNCHECKED_BY_ASAN inline uint64_t StopElsewhere(const unsigned char *a,
                                                                    const unsigned char *b) {
    const unsigned char *x = a;
    const unsigned char *y = b;
    // How far from x and y both texts go, their first NUL included.
    uint64_t end = LowestSetBit(NulsAhead(a) | NulsAhead(b) | 1u << (W - 1)) + 1;
    if (end == W) {
        const unsigned first = Block::StopMask(Block::Load(reinterpret_cast<const char *>(a)),
                                               Block::Load(reinterpret_cast<const char *>(b)));
        if (first != 0)
            return LowestSetBit(first);
        const uint64_t head = W - OffsetInBlock(a);
        x = a + head;
        y = b + head;
        const unsigned shift = OffsetInBlock(y); // not 0: the offsets differ
        const char *beneath = BlockOf(y);
        // NULs of the second text from y to the end of the block beneath it.
        unsigned nulHere = Block::NulMask(Block::LoadAligned(beneath)) >> shift;
        // Its places in the next block before the last of the W places.
        const unsigned beforeLast = (1u << (shift - 1)) - 1;
        for (;;) {
            if (nulHere != 0) {
                end = LowestSetBit(nulHere) + 1;
                break;
            }
            const unsigned nulNext = Block::NulMask(Block::LoadAligned(beneath + W));
            if ((nulNext & beforeLast) != 0) {
                end = W - shift + LowestSetBit(nulNext) + 1;
                break;
            }
            const unsigned found =
                Block::StopMask(Block::LoadAligned(reinterpret_cast<const char *>(x)),
                                Block::Load(reinterpret_cast<const char *>(y)));
            if (found != 0)
                return Distance(a, x) + LowestSetBit(found);
            x += W;
            y += W;
            beneath += W;
            nulHere = nulNext >> shift;
        }
        // The first text may end sooner, within its block at x.
        const unsigned nulA = Block::NulMask(Block::LoadAligned(reinterpret_cast<const char *>(x)));
        if (nulA != 0 && LowestSetBit(nulA) < end)
            end = LowestSetBit(nulA) + 1;
    }
    return Distance(a, x) + StopWithin(x, y, end);
}

// Where a comparison stops for two texts at the same offset within a
// block: their blocks line up, so both are read as aligned blocks.
TEXT_TARGET CONSOLE_UNCHECKED_BY_ASAN inline uint64_t StopAtSameOffset(const unsigned char *a,
                                                                       const unsigned char *b) {
    const unsigned offset = OffsetInBlock(a);
    const char *x = BlockOf(a);
    const char *y = BlockOf(b);
    // The first block: the places before the texts are shifted out.
    unsigned stop = Block::StopMask(Block::LoadAligned(x), Block::LoadAligned(y)) >> offset;
    if (stop != 0)
        return LowestSetBit(stop);
    CONSOLE_UNROLL_4
    do {
        x += W;
        y += W;
        stop = Block::StopMask(Block::LoadAligned(x), Block::LoadAligned(y));
    } while (stop == 0);
    return Distance(a, x) + LowestSetBit(stop);
}

// Where a comparison of the texts at `a` and `b` stops: at the first
// place where they differ or both hold their NUL.
TEXT_TARGET CONSOLE_UNCHECKED_BY_ASAN inline uint64_t Stop(const unsigned char *a,
                                                           const unsigned char *b) {
    return OffsetInBlock(a) == OffsetInBlock(b) ? StopAtSameOffset(a, b) : StopElsewhere(a, b);
}

// TextCompare: the difference of the bytes where the comparison stops.
TEXT_TARGET CONSOLE_UNCHECKED_BY_ASAN inline int Compare(const char *first, const char *second) {
    const unsigned char *a = reinterpret_cast<const unsigned char *>(first);
    const unsigned char *b = reinterpret_cast<const unsigned char *>(second);
    const uint64_t at = Stop(a, b);
    CheckReadable(a, at + 1);
    CheckReadable(b, at + 1);
    return a[at] - b[at];
}
