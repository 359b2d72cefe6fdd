// Fixed-width uppercase hexadecimal output.
#include "internal.h"

namespace {

char hexBuffer[17];
const char hexDigits[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                            '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

char HexDigitChar(uint64_t d) {
    return hexDigits[d];
}

} // namespace

extern "C" void PutHexSized(uint64_t value, uint64_t size) {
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
    hexBuffer[digits] = '\0';
    uint64_t i = digits;
    do {
        hexBuffer[--i] = HexDigitChar(value % 16);
        value /= 16;
    } while (value != 0);
    while (i != 0)
        hexBuffer[--i] = '0';
    PutText(hexBuffer);
}

extern "C" void PutHex32(uint64_t value) {
    PutHexSized(value, 4);
}

extern "C" void PutHex64(uint64_t value) {
    PutHexSized(value, 8);
}
