// The 64-bit linear congruential generator.
#include "internal.h"

namespace {

uint64_t randomSeed = 1;
SYSTEMTIME clockTime;

} // namespace

// Calls in a row are a chain through randomSeed: each one's load waits for
// the previous one's store. The state is reached through an address held
// in a register (the empty asm hides where it points), because processors
// that hand a stored value straight on to a load of the same address
// (memory renaming) were seen to do it for such an address and not for
// one relative to the instruction pointer: 1.1 ns a call against 2.6 ns
// on the machine of docs/performance.md.
uint64_t console_detail::NextRandom() {
    uint64_t *state = &randomSeed;
    __asm__("" : "+r"(state));
    *state = *state * 214013u + 2531011u;
    return *state >> 8 | *state << 56;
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
