// Integer input through the scripted console: values, flags and messages.
#include "console.h"
#include "console_double.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using console_double::Service;

namespace {

const std::string kFormat = " <invalid signed integer format>";
const std::string kOverflow = " <64-bit signed integer overflow>";
const int64_t kMin = std::numeric_limits<int64_t>::min();
const int64_t kMax = std::numeric_limits<int64_t>::max();

struct Case {
    std::string line;
    int64_t value;
    const std::string *message; // nullptr: no error
};

void Check(const Case &c) {
    console_double::Reset();
    console_double::Type(c.line + "\n9\n");
    const Signed64Result r = GetSigned64();
    EXPECT_EQ(r.value, c.value) << "line \"" << c.line << '"';
    EXPECT_EQ(r.errorFlag, c.message != nullptr) << "line \"" << c.line << '"';
    const auto writes = console_double::Writes();
    if (c.message == nullptr) {
        EXPECT_TRUE(writes.empty()) << "line \"" << c.line << '"';
    } else {
        // The message, then exactly one line break, each one write.
        EXPECT_EQ(writes, (std::vector<std::string>{*c.message, "\r\n"}))
            << "line \"" << c.line << '"';
    }
    EXPECT_EQ(console_double::Unread(), "9\n")
        << "line \"" << c.line << "\": the next call reads the next line";
}

TEST(GetSigned64, ValuesFlagsAndMessages) {
    const Case cases[] = {
        {"", 0, nullptr},
        {"   ", 0, nullptr},
        {"\t \t", 0, nullptr},
        {"0", 0, nullptr},
        {"11", 11, nullptr},
        {"+7", 7, nullptr},
        {"-7", -7, nullptr},
        {"  42", 42, nullptr},
        {"\t-5", -5, nullptr},
        {"12abc", 12, nullptr},
        {"12 34", 12, nullptr},
        {"-0", 0, nullptr},
        {"+0", 0, nullptr},
        {"42  ", 42, nullptr},
        {"7\r", 7, nullptr},
        {std::string(22, '0') + "42", 42, nullptr},
        {"9223372036854775807", kMax, nullptr},
        {"-9223372036854775807", -kMax, nullptr},
        {"-9223372036854775808", kMin, nullptr},
        {"-9223372036854775808x", kMin, nullptr},
        {"-00009223372036854775808", kMin, nullptr},
        // The last digit decides at the edge of the range, one below it and
        // one above.
        {"9223372036854775806", kMax - 1, nullptr},
        {"9223372036854775799", kMax - 8, nullptr},
        {"-9223372036854775799", -kMax + 8, nullptr},
        {"922337203685477580", kMax / 10, nullptr},
        {"- 5", 0, &kFormat},
        {"abc", 0, &kFormat},
        {"+", 0, &kFormat},
        {"-", 0, &kFormat},
        {"+-5", 0, &kFormat},
        {"--5", 0, &kFormat},
        {"  -", 0, &kFormat},
        {"x12", 0, &kFormat},
        {"\v12", 0, &kFormat},
        {"9223372036854775808", 0, &kOverflow},
        {"9223372036854775810", 0, &kOverflow},
        {"9223372036854775809", 0, &kOverflow},
        {"-9223372036854775810", 0, &kOverflow},
        {"+9223372036854775808", 0, &kOverflow},
        {"-9223372036854775809", 0, &kOverflow},
        {"-92233720368547758080", 0, &kOverflow},
        {"-46116860184273879040", 0, &kOverflow},
        {"18446744073709551616", 0, &kOverflow},
        {"18446744073709551615", 0, &kOverflow},
        {"99999999999999999999", 0, &kOverflow},
        {std::string(85, '9'), 0, &kOverflow},
        // 80 characters: the 5 is cut off by the line input.
        {"-" + std::string(78, '0') + "5", 0, nullptr},
        {std::string(78, '0') + "5", 5, nullptr},
    };
    for (const Case &c : cases)
        Check(c);
}

TEST(GetSigned64, EndOfInputIsZeroWithoutError) {
    console_double::Reset();
    const Signed64Result r = GetSigned64();
    EXPECT_EQ(r.value, 0);
    EXPECT_FALSE(r.errorFlag);
    EXPECT_TRUE(console_double::Writes().empty());
}

TEST(GetSigned64, ReadsLinesOfAtMostEightyBytes) {
    console_double::Reset();
    console_double::Type(std::string(100, '1') + "\n-3\n");
    EXPECT_TRUE(GetSigned64().errorFlag);
    const auto reads = console_double::CallsOf(Service::ReadConsoleA);
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads[0].count, 80u);
    const Signed64Result next = GetSigned64();
    EXPECT_EQ(next.value, -3) << "the rest of the long line was discarded";
    EXPECT_FALSE(next.errorFlag);
}

} // namespace
