// The generator after seeding, and range reduction.
#include "console.h"
#include "console_double.h"
#include "facts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

using console_double::Service;

namespace {

// Checks the random generator against known values by setting the scripted clock, seeding from it
// and drawing numbers. The generator's state outlives a test, so each test seeds before it draws,
// and the clock must be set before the seeding reads it. Each draw moves the state on, which makes
// the order of draws part of what is checked.
void SeedWithMilliseconds(WORD ms) {
    SYSTEMTIME time = {2026, 12, 0, 13, 23, 59, 59, ms};
    console_double::SetClock(time);
    SeedFromClock();
}

TEST(SeedFromClock, RestartsFromTheMillisecondsOfTheClock) {
    console_double::Reset();
    SeedWithMilliseconds(0);
    EXPECT_EQ(NextRandom(), 0xC30000000000269Eu);
    // Counted after a draw as well as the seeding, so this also shows that NextRandom calls no
    // service.
    EXPECT_EQ(console_double::CallsOf(Service::GetSystemTime).size(), 1u);
    EXPECT_EQ(console_double::Calls().size(), 1u) << "seeding only reads the clock";

    // The first values from the states 1 (the state at load), 2, 500 and
    // 999.
    const struct {
        WORD ms;
        std::vector<uint64_t> values;
    } cases[] = {
        {1, std::vector<uint64_t>(std::begin(facts::kFirstRandomValues),
                                  std::end(facts::kFirstRandomValues))},
        {2,
         {0xBD00000000002D26u, 0x8C0000009372205Eu, 0x1F01E17EF75E86B3u, 0x665CFB53C9C583C1u,
          0x91A6ACEDA4F32C72u}},
        {500,
         {0xE700000000068768u, 0x0E000015521F22C0u, 0x99459FEDB71DEC16u, 0xF8736A3491A02DFEu,
          0xDB796CF161543E81u}},
        {999,
         {0x0E000000000CE4EFu, 0x9900002A1B762189u, 0xF889812F732319A5u, 0xDB4270704658D78Cu,
          0x326754694CDD9B24u}},
    };
    for (const auto &c : cases) {
        SeedWithMilliseconds(c.ms);
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(NextRandom(), c.values[i]) << "ms " << c.ms << " value " << i;
    }
}

TEST(SeedFromClock, SameMillisecondsGiveTheSameSequence) {
    SeedWithMilliseconds(321);
    const uint64_t a = NextRandom(), b = NextRandom();
    SeedWithMilliseconds(321);
    EXPECT_EQ(NextRandom(), a);
    EXPECT_EQ(NextRandom(), b);
}

// RandomBelow(n) takes the value that NextRandom would have given.
TEST(RandomBelow, IsTheNextValueModuloN) {
    // 4294967296 is 2^32, which a 32-bit reduction would turn into 0; the last two exceed the
    // signed range, so a signed remainder would go wrong.
    for (const uint64_t n : std::initializer_list<uint64_t>{
             1, 2, 3, 7, 10, 1000, 4294967296u, 0x8000000000000001u, 0xFFFFFFFFFFFFFFFFu}) {
        SeedWithMilliseconds(77);
        std::vector<uint64_t> values;
        for (int i = 0; i < 20; ++i)
            values.push_back(NextRandom());
        // The same seed replays the sequence just recorded, so a RandomBelow that drew twice, or
        // not at all, would be out of step from then on.
        SeedWithMilliseconds(77);
        for (int i = 0; i < 20; ++i) {
            const uint64_t got = RandomBelow(n);
            EXPECT_EQ(got, values[static_cast<std::size_t>(i)] % n) << "n " << n << " value " << i;
            EXPECT_LT(got, n) << "n " << n;
        }
    }
}

TEST(RandomBelow, OneGivesZeroAndStillAdvances) {
    SeedWithMilliseconds(0);
    // The result is 0 whatever was drawn, so only the value that follows can show that both calls
    // advanced the state.
    EXPECT_EQ(RandomBelow(1), 0u);
    EXPECT_EQ(RandomBelow(1), 0u);
    EXPECT_EQ(NextRandom(), 0x55019BD8FED2F65Bu) << "the third value from state 0";
}

TEST(RandomBelow, ZeroGivesTheWholeValueAndAdvances) {
    SeedWithMilliseconds(0);
    // A remainder by 0 is undefined in C++, so this case needs its own path.
    EXPECT_EQ(RandomBelow(0), 0xC30000000000269Eu);
    EXPECT_EQ(RandomBelow(0), 0x7A0000007E1E278Eu);
}

} // namespace
