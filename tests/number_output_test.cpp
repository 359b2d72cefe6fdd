// Decimal and hexadecimal output: exact bytes, one write per call.
#include "console.h"
#include "console_double.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

// Checks the exact text and the number of console writes made by the decimal and hexadecimal
// output calls. Each test compares the writes that the scripted console recorded with a list
// holding one string per call, so a number split over two writes fails like a wrong digit.
// Table-driven tests reset the record before each call; the leftover tests make several calls on
// one record.
class NumberOutput : public ::testing::Test {
  protected:
    void SetUp() override {
        // The empty text is itself recorded as a write, so the reset has to come second; the other
        // way round, Writes() would begin with an empty string in tests that do not reset again.
        PutText("");
        console_double::Reset();
    }
};

// The extremes, written out; the comparison with the C library below
// covers the values between.
TEST_F(NumberOutput, SignedDecimalAlwaysHasASign) {
    // The minimum has no positive counterpart in 64 bits, so negating it as a signed number
    // overflows; its neighbour, min + 1, can still be negated.
    const struct {
        int64_t value;
        const char *text;
    } cases[] = {
        {0, "+0"},
        {std::numeric_limits<int64_t>::max(), "+9223372036854775807"},
        {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
        {std::numeric_limits<int64_t>::min() + 1, "-9223372036854775807"},
    };
    for (const auto &c : cases) {
        console_double::Reset();
        PutSigned64(c.value);
        EXPECT_EQ(console_double::Writes(), std::vector<std::string>{c.text}) << c.value;
    }
}

TEST_F(NumberOutput, ShorterDecimalAfterLongerShowsNoLeftovers) {
    PutSigned64(std::numeric_limits<int64_t>::min());
    PutSigned64(7);
    PutSigned64(-42);
    PutSigned64(0);
    EXPECT_EQ(console_double::Writes(),
              (std::vector<std::string>{"-9223372036854775808", "+7", "-42", "+0"}));
}

// Sizes 1, 2, 4 and 8 are compared with the C library below; every other
// size gives all 16 digits.
TEST_F(NumberOutput, OtherSizesGiveAllSixteenDigits) {
    const struct {
        uint64_t value;
        // Kept at 64 bits so that the large sizes arrive whole: cut to 32 bits 0x100000001 is 1,
        // cut to 16 bits 0x10002 is 2, and cut to 8 bits 0x104 is 4, which would print 2, 4 or 8
        // digits.
        uint64_t size;
        const char *text;
    } cases[] = {
        {0xAB, 0, "00000000000000AB"},
        {0xAB, 3, "00000000000000AB"},
        {0xabcdef, 5, "0000000000ABCDEF"},
        {0xAB, 16, "00000000000000AB"},
        // Sizes that only a narrowing conversion would turn into 1, 2 or 4.
        {0x0123456789ABCDEFu, 0x100000001u, "0123456789ABCDEF"},
        {0x0123456789ABCDEFu, 0x10002u, "0123456789ABCDEF"},
        {0x0123456789ABCDEFu, 0xFFFFFFFF00000004u, "0123456789ABCDEF"},
        {0x0123456789ABCDEFu, 0x104u, "0123456789ABCDEF"},
    };
    for (const auto &c : cases) {
        console_double::Reset();
        PutHexSized(c.value, c.size);
        EXPECT_EQ(console_double::Writes(), std::vector<std::string>{c.text})
            << "value " << c.value << " size " << c.size;
    }
}

TEST_F(NumberOutput, Hex32AndHex64AreFixedWidths) {
    const struct {
        void (*put)(uint64_t);
        uint64_t value;
        const char *text;
    } cases[] = {
        {PutHex32, 0x0123456789ABCDEFu, "89ABCDEF"},
        {PutHex32, 0, "00000000"},
        {PutHex32, 0xFFFFFFFFu, "FFFFFFFF"},
        {PutHex64, 0xDEADBEEF, "00000000DEADBEEF"},
        {PutHex64, 0xFFFFFFFFFFFFFFFFu, "FFFFFFFFFFFFFFFF"},
        {PutHex64, 0, "0000000000000000"},
        {PutHex64, 0xfedcba9876543210u, "FEDCBA9876543210"},
    };
    for (const auto &c : cases) {
        console_double::Reset();
        c.put(c.value);
        EXPECT_EQ(console_double::Writes(), std::vector<std::string>{c.text}) << c.value;
    }
}

// Against the C library's formatting, one write for each call: every
// digit value at every place, digit next to digit (where a carry between
// them would show), and values of every length in decimal.
TEST_F(NumberOutput, AgreesWithTheCLibrarysFormatting) {
    std::vector<uint64_t> values;
    for (int place = 0; place < 16; ++place)
        for (uint64_t digit = 0; digit < 16; ++digit) {
            values.push_back(digit << (4 * place));
            values.push_back(~(digit << (4 * place)));
            // XOR with 9 makes one digit differ from its neighbours: digit 3 at place 0 gives
            // fifteen 3s and then A.
            values.push_back((digit * 0x1111111111111111u) ^ (uint64_t{0x9} << (4 * place)));
        }
    uint64_t power = 1;
    // The largest power used is 10^18, and 9 * 10^18 is below 2^64, so power * 9 / 7 cannot
    // overflow. For 1000 the four values are 1000, 999, 1001 and 1285.
    for (int digits = 1; digits <= 19; ++digits, power *= 10)
        for (const uint64_t v : {power, power - 1, power + 1, power * 9 / 7})
            values.push_back(v);
    uint64_t mix = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 200; ++i)
        values.push_back(mix = mix * 6364136223846793005u + 1442695040888963407u);

    const struct {
        uint64_t size;
        int width;
        uint64_t mask;
    } widths[] = {{1, 2, 0xFF}, {2, 4, 0xFFFF}, {4, 8, 0xFFFFFFFF}, {8, 16, ~uint64_t{0}}};
    for (const uint64_t v : values) {
        char expected[32];
        for (const auto &w : widths) {
            console_double::Reset();
            PutHexSized(v, w.size);
            // The width is only a minimum, so the mask must cut the value first: 0x1234 at size 1
            // has to give "34", not "1234".
            std::snprintf(expected, sizeof expected, "%0*llX", w.width,
                          static_cast<unsigned long long>(v & w.mask));
            EXPECT_EQ(console_double::Writes(), std::vector<std::string>{expected})
                << "value " << v << " size " << w.size;
        }
        // The shift keeps the second value within the positive range, so negating it cannot
        // overflow: a v of all ones gives -1 and -9223372036854775807.
        for (const int64_t d : {static_cast<int64_t>(v), -static_cast<int64_t>(v >> 1)}) {
            console_double::Reset();
            PutSigned64(d);
            std::snprintf(expected, sizeof expected, "%+lld", static_cast<long long>(d));
            EXPECT_EQ(console_double::Writes(), std::vector<std::string>{expected})
                << "value " << d;
        }
    }
}

TEST_F(NumberOutput, NarrowHexAfterWideShowsExactlyItsDigits) {
    PutHex64(0xFFFFFFFFFFFFFFFFu);
    PutHexSized(0x7, 1);
    PutHex32(0x1);
    PutHexSized(0xABCD, 2);
    EXPECT_EQ(console_double::Writes(),
              (std::vector<std::string>{"FFFFFFFFFFFFFFFF", "07", "00000001", "ABCD"}));
}

} // namespace
