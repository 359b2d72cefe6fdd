// Signed decimal output.
#include "internal.h"

using console_detail::WriteText;

namespace {

// Built backwards: the last digit at index 19, index 20 stays NUL.
char decimalBuffer[22];
unsigned char negativeFlag;

// "00" to "99": two digits at a time halve the divisions.
const char digitPairs[201] = "00010203040506070809"
                             "10111213141516171819"
                             "20212223242526272829"
                             "30313233343536373839"
                             "40414243444546474849"
                             "50515253545556575859"
                             "60616263646566676869"
                             "70717273747576777879"
                             "80818283848586878889"
                             "90919293949596979899";

} // namespace

extern "C" void PutSigned64(int64_t value) {
    // Negated as an unsigned magnitude, so the most negative value needs no
    // special case. Signs and lengths vary from call to call, so the code
    // chooses by arithmetic where it can rather than by branches.
    negativeFlag = value < 0;
    const uint64_t bits = static_cast<uint64_t>(value);
    uint64_t m = negativeFlag ? 0 - bits : bits;
    char *p = decimalBuffer + 20;
    while (m >= 100) {
        const uint64_t pair = m % 100;
        m /= 100;
        p -= 2;
        p[0] = digitPairs[2 * pair];
        p[1] = digitPairs[2 * pair + 1];
    }
    // The last one or two digits: a single digit is the second of its pair.
    p -= 2;
    p[0] = digitPairs[2 * m];
    p[1] = digitPairs[2 * m + 1];
    p += m < 10;
    *--p = negativeFlag ? '-' : '+';
    WriteText(p, static_cast<uint64_t>(decimalBuffer + 20 - p));
}
