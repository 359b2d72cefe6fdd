// The 64-bit linear congruential generator.
#include "internal.h"

namespace {

uint64_t randomSeed = 1;
SYSTEMTIME clockTime;

} // namespace

// The whole 64-bit state is kept; the result is the new state rotated
// right by 8 bits.
uint64_t console_detail::NextRandom() {
    randomSeed = randomSeed * 214013u + 2531011u;
    return randomSeed >> 8 | randomSeed << 56;
}

extern "C" uint64_t NextRandom(void) {
    return console_detail::NextRandom();
}

extern "C" uint64_t RandomBelow(uint64_t n) {
    const uint64_t r = console_detail::NextRandom();
    return n == 0 ? r : r % n;
}

extern "C" void SeedFromClock(void) {
    GetSystemTime(&clockTime);
    randomSeed = clockTime.wMilliseconds;
}
