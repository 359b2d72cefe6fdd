// Fixed-width uppercase hexadecimal output.
#include "internal.h"

using console_detail::WriteText;

namespace {

// All 16 digits of the value; a narrower width writes the last ones.
char hexBuffer[17];

// Writes the 8 hexadecimal digits of `v`, most significant first, at `out`,
// working on all eight at once in the bytes of a 64-bit word.
inline void EightDigits(uint32_t v, char *out) {
    // One nibble to a byte: nibble i of v ends in byte i of x.
    uint64_t x = v;
    x = (x | x << 16) & 0x0000FFFF0000FFFFu;
    x = (x | x << 8) & 0x00FF00FF00FF00FFu;
    x = (x | x << 4) & 0x0F0F0F0F0F0F0F0Fu;
    // Each byte d becomes "0" + d, and 7 more when d is 10 or more, which
    // takes "0" + 10 to "A". No byte carries into the next.
    const uint64_t letters = ((x + 0x0606060606060606u) >> 4) & 0x0101010101010101u;
    x += 0x3030303030303030u + letters * 7;
    // Byte 7 holds the first digit, so on a little-endian machine the
    // bytes are swapped before the word is stored.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    x = __builtin_bswap64(x);
#endif
    __builtin_memcpy(out, &x, 8);
}

} // namespace

void console_detail::PutHexSized(uint64_t value, uint64_t size) {
    uint64_t digits = 16;
    if (size == 1) {
        value &= 0xFFu;
        digits = 2;
    } else if (size == 2) {
        value &= 0xFFFFu;
        digits = 4;
    } else if (size == 4) {
        value &= 0xFFFFFFFFu;
        digits = 8;
    }
    EightDigits(static_cast<uint32_t>(value >> 32), hexBuffer);
    EightDigits(static_cast<uint32_t>(value), hexBuffer + 8);
    WriteText(hexBuffer + 16 - digits, digits);
}

extern "C" void PutHexSized(uint64_t value, uint64_t size) {
    console_detail::PutHexSized(value, size);
}

extern "C" void PutHex32(uint64_t value) {
    console_detail::PutHexSized(value, 4);
}

extern "C" void PutHex64(uint64_t value) {
    console_detail::PutHexSized(value, 8);
}
