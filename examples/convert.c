/* A number converter: every typed integer is shown in signed decimal and
 * in hexadecimal of 2, 4, 8 and 16 digits (its low 8, 16, 32 and 64 bits,
 * so a negative number shows its two's complement). 0, an empty line or
 * the end of input ends the program.
 *
 *   number? 300
 *     decimal        +300
 *     hex,  8 bits   2C
 *     hex, 16 bits   012C
 *     hex, 32 bits   0000012C
 *     hex, 64 bits   000000000000012C
 */
#include "console.h"

int main(void) {
    PutText("Type integers to convert; 0 or an empty line ends.");
    PutNewline();
    for (;;) {
        PutText("number? ");
        const Signed64Result number = GetSigned64();
        if (number.errorFlag)
            continue; /* GetSigned64 has already said what was wrong */
        if (number.value == 0)
            break; /* also the end of input, which reads as an empty line */
        const uint64_t bits = (uint64_t)number.value;
        PutText("  decimal        ");
        PutSigned64(number.value);
        PutNewline();
        PutText("  hex,  8 bits   ");
        PutHexSized(bits, 1);
        PutNewline();
        PutText("  hex, 16 bits   ");
        PutHexSized(bits, 2);
        PutNewline();
        PutText("  hex, 32 bits   ");
        PutHex32(bits);
        PutNewline();
        PutText("  hex, 64 bits   ");
        PutHex64(bits);
        PutNewline();
    }
    PutText("Bye.");
    PutNewline();
    return 0;
}
