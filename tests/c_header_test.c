/* The chief header as C11: a C program calls the library and links. */
#include "console.h"

int main(void) {
    char copy[8];
    Signed64Result result = {0, false};
    TextCopy("abc", copy);
    if (TextLength(copy) != 3 || TextCompare(copy, "abc") != 0 || !IsDecimalDigit('7'))
        return 1;
    if (RandomBelow(1) != 0 || result.errorFlag)
        return 2;
    return 0;
}
