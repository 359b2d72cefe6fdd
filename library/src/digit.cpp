// The decimal-digit test.
#include "internal.h"

extern "C" bool IsDecimalDigit(char ch) {
    return static_cast<unsigned char>(static_cast<unsigned char>(ch) - '0') <= 9;
}
