// Fixed-width uppercase hexadecimal output.
#include "internal.h"

using console_detail::WriteText;

namespace {

// The digits of the text and its NUL.
char hexBuffer[17];

const char digitTable[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                             '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

// The digit for `d`, 0 to 15.
char HexDigitChar(uint64_t d) {
    return digitTable[d];
}

} // namespace

// The width comes from the operand size; the digits are made from the last
// one back, and once the value runs out of digits the rest are zeros.
void console_detail::PutHexSized(uint64_t value, uint64_t size) {
    uint64_t digits = 16;
    if (size == 1)
        digits = 2;
    else if (size == 2)
        digits = 4;
    else if (size == 4)
        digits = 8;
    hexBuffer[digits] = '\0';
    CONSOLE_UNROLL_4
    for (uint64_t i = digits; i-- > 0; value >>= 4)
        hexBuffer[i] = HexDigitChar(value & 15);
    WriteText(hexBuffer, digits);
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
