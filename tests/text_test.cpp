// Text operations: length, copy, comparison, the digit test.
#include "console.h"
#include "console_double.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextLength, CountsBytesBeforeTheFirstNul) {
    const struct {
        std::string text;
        uint64_t length;
    } cases[] = {{"", 0}, {"a", 1}, {"hello", 5}, {std::string(1000, 'x'), 1000},
                 {std::string("ab\0cd", 5), 2}, {"\x80\xff", 2}};
    for (const auto &c : cases)
        EXPECT_EQ(TextLength(c.text.c_str()), c.length) << "text of size " << c.text.size();
}

TEST(TextCopy, CopiesTheTextAndItsNulAndNothingMore) {
    for (const std::string source : {"", "a", "hello world", "\x01\x7f\x80\xff"}) {
        char target[32];
        for (char &byte : target)
            byte = '#';
        TextCopy(source.c_str(), target);
        EXPECT_EQ(std::string(target, source.size() + 1), source + '\0') << source;
        EXPECT_EQ(target[source.size() + 1], '#') << "byte after the NUL, source " << source;
    }
}

TEST(TextCopy, TargetBelowAnOverlappingSourceGetsACorrectCopy) {
    char text[] = "xxabcdef";
    TextCopy(text + 2, text);
    EXPECT_STREQ(text, "abcdef");
}

int Sign(int order) {
    return (order > 0) - (order < 0);
}

TEST(TextCompare, OrdersBytesAsUnsignedValues) {
    const struct {
        const char *first;
        const char *second;
        int order;
    } cases[] = {
        {"", "", 0},       {"a", "", 1},      {"", "a", -1},      {"abc", "abd", -1},
        {"abd", "abc", 1}, {"ab", "abc", -1}, {"abc", "ab", 1},   {"abc", "abc", 0},
        {"\x80", "a", 1},  {"a", "\x80", -1}, {"\xff", "\x80", 1}, {"\x01", "\x7f", -1},
        {"b", "abc", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Sign(TextCompare(c.first, c.second)), c.order)
            << '"' << c.first << "\" vs \"" << c.second << '"';
}

TEST(IsDecimalDigit, TrueExactlyForZeroToNine) {
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(IsDecimalDigit(static_cast<char>(byte)), byte >= 48 && byte <= 57)
            << "byte " << byte;
}

TEST(TextOperations, NeverTouchTheConsole) {
    console_double::Reset();
    char target[8];
    TextCopy("abc", target);
    (void)TextLength(target);
    (void)TextCompare(target, "abd");
    (void)IsDecimalDigit('5');
    EXPECT_TRUE(console_double::Calls().empty());
}

} // namespace
