// Signed decimal output.
#include "internal.h"

namespace {

// Built backwards: the last digit at index 19, index 20 stays NUL.
char decimalBuffer[22];
unsigned char negativeFlag;

} // namespace

extern "C" void PutSigned64(int64_t value) {
    // Negated as an unsigned magnitude, so the most negative value needs no
    // special case.
    uint64_t m = static_cast<uint64_t>(value);
    negativeFlag = 0;
    if (value < 0) {
        m = 0 - m;
        negativeFlag = 1;
    }
    char *p = decimalBuffer + 20;
    do {
        *--p = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    *--p = negativeFlag ? '-' : '+';
    PutText(p);
}
