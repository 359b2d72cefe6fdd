// The generator after seeding, and range reduction.
#include "console.h"
#include "console_double.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

using console_double::Service;

namespace {

// The generator's rule, written out for comparison.
uint64_t Step(uint64_t &state) {
    state = state * 214013u + 2531011u;
    return (state >> 8) | (state << 56);
}

void SeedWithMilliseconds(WORD ms) {
    SYSTEMTIME time = {2026, 12, 0, 13, 23, 59, 59, ms};
    console_double::SetClock(time);
    SeedFromClock();
}

TEST(SeedFromClock, RestartsFromTheMillisecondsOfTheClock) {
    console_double::Reset();
    SeedWithMilliseconds(0);
    EXPECT_EQ(NextRandom(), 0xC30000000000269Eu);
    EXPECT_EQ(console_double::CallsOf(Service::GetSystemTime).size(), 1u);
    EXPECT_EQ(console_double::Calls().size(), 1u) << "seeding only reads the clock";

    for (const WORD ms : std::initializer_list<WORD>{1, 2, 500, 999}) {
        SeedWithMilliseconds(ms);
        uint64_t state = ms;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(NextRandom(), Step(state)) << "ms " << ms << " step " << i;
    }
}

TEST(SeedFromClock, SameMillisecondsGiveTheSameSequence) {
    SeedWithMilliseconds(321);
    const uint64_t a = NextRandom(), b = NextRandom();
    SeedWithMilliseconds(321);
    EXPECT_EQ(NextRandom(), a);
    EXPECT_EQ(NextRandom(), b);
}

TEST(RandomBelow, IsTheNextValueModuloN) {
    for (const uint64_t n : std::initializer_list<uint64_t>{
             1, 2, 3, 7, 10, 1000, 4294967296u, 0x8000000000000001u, 0xFFFFFFFFFFFFFFFFu}) {
        SeedWithMilliseconds(77);
        uint64_t state = 77;
        for (int i = 0; i < 20; ++i) {
            const uint64_t expected = Step(state) % n;
            const uint64_t got = RandomBelow(n);
            EXPECT_EQ(got, expected) << "n " << n << " step " << i;
            EXPECT_LT(got, n) << "n " << n;
        }
    }
}

TEST(RandomBelow, OneGivesZeroAndStillAdvances) {
    SeedWithMilliseconds(0);
    EXPECT_EQ(RandomBelow(1), 0u);
    EXPECT_EQ(RandomBelow(1), 0u);
    uint64_t state = 0;
    Step(state);
    Step(state);
    EXPECT_EQ(NextRandom(), Step(state));
}

TEST(RandomBelow, ZeroGivesTheWholeValueAndAdvances) {
    SeedWithMilliseconds(0);
    EXPECT_EQ(RandomBelow(0), 0xC30000000000269Eu);
    uint64_t state = 0;
    Step(state);
    EXPECT_EQ(RandomBelow(0), Step(state));
}

} // namespace
