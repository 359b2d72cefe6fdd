// The decimal-digit test.
#include "internal.h"

extern "C" bool IsDecimalDigit(char ch) {
    return console_detail::IsDecimalDigit(ch);
}
