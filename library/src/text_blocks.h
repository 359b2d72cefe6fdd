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
//   StopElsewhere(a, b)              where a comparison of texts at different
//                                    offsets within a block stops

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
        for (;;) {
            const typename Block::Vector next = Block::LoadAligned(block + W);
            nul = Block::NulMask(next);
            if (nul != 0)
                break;
            Block::Store(target + at, previous);
            previous = next;
            block += W;
            at += W;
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
