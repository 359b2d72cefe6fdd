// Text operations: length, copy, comparison, the digit test.
#include "compiler.h"
#include "console.h"
#include "console_double.h"
#include "facts.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace console_detail {
bool UseTextBlocks(unsigned width);
}

namespace {

// The text operations' tests run once for each width of block that this
// build and this processor have: 1 (the byte loops), 16 and 32.
std::vector<unsigned> WidthsThisBuildRuns() {
    std::vector<unsigned> widths;
    for (unsigned width : {1u, 16u, 32u})
        if (console_detail::UseTextBlocks(width))
            widths.push_back(width);
    return widths;
}

class BlockWidth : public ::testing::TestWithParam<unsigned> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(console_detail::UseTextBlocks(GetParam())) << GetParam() << "-byte blocks";
    }
};

std::string WidthName(const ::testing::TestParamInfo<unsigned> &info) {
    return "Width" + std::to_string(info.param);
}

class TextLengthTest : public BlockWidth {};
class TextCopyTest : public BlockWidth {};
class TextCompareTest : public BlockWidth {};
class TextOperationsTest : public BlockWidth {};
INSTANTIATE_TEST_SUITE_P(, TextLengthTest, ::testing::ValuesIn(WidthsThisBuildRuns()), WidthName);
INSTANTIATE_TEST_SUITE_P(, TextCopyTest, ::testing::ValuesIn(WidthsThisBuildRuns()), WidthName);
INSTANTIATE_TEST_SUITE_P(, TextCompareTest, ::testing::ValuesIn(WidthsThisBuildRuns()), WidthName);
INSTANTIATE_TEST_SUITE_P(, TextOperationsTest, ::testing::ValuesIn(WidthsThisBuildRuns()),
                         WidthName);

TEST_P(TextLengthTest, CountsBytesBeforeTheFirstNul) {
    const struct {
        std::string text;
        uint64_t length;
    } cases[] = {{"", 0},
                 {"a", 1},
                 {"hello", 5},
                 {std::string(1000, 'x'), 1000},
                 {std::string("ab\0cd", 5), 2},
                 {"\x80\xff", 2}};
    for (const auto &c : cases)
        EXPECT_EQ(TextLength(c.text.c_str()), c.length) << "text of size " << c.text.size();
}

TEST_P(TextCopyTest, CopiesTheTextAndItsNulAndNothingMore) {
    for (const std::string source : {"", "a", "hello world", "\x01\x7f\x80\xff"}) {
        char target[32];
        for (char &byte : target)
            byte = '#';
        TextCopy(source.c_str(), target);
        EXPECT_EQ(std::string(target, source.size() + 1), source + '\0') << source;
        EXPECT_EQ(target[source.size() + 1], '#') << "byte after the NUL, source " << source;
    }
}

TEST_P(TextCopyTest, TargetBelowAnOverlappingSourceGetsACorrectCopy) {
    char text[] = "xxabcdef";
    TextCopy(text + 2, text);
    EXPECT_STREQ(text, "abcdef");
}

// Texts long enough to be moved in blocks, the target 1 to 40 bytes below
// the source: the copy must be what a copy of one byte at a time from the
// first gives.
TEST_P(TextCopyTest, OverlappingLongTextsAsIfOneByteAtATime) {
    for (const std::size_t length : {15u, 16u, 17u, 31u, 32u, 33u, 47u, 48u, 49u, 100u, 257u}) {
        for (const std::size_t below : {1u, 2u, 7u, 15u, 16u, 17u, 31u, 32u, 40u}) {
            std::vector<char> area(below + length + 1, '\0');
            for (std::size_t i = 0; i + 1 < area.size(); ++i)
                area[i] = static_cast<char>('A' + static_cast<char>(i % 53));
            std::vector<char> expected = area;
            for (std::size_t i = 0; i <= length; ++i)
                expected[i] = expected[below + i];
            TextCopy(area.data() + below, area.data());
            EXPECT_EQ(area, expected)
                << "length " << length << ", target " << below << " bytes below the source";
        }
    }
}

using facts::Sign;

TEST_P(TextCompareTest, OrdersBytesAsUnsignedValues) {
    const struct {
        const char *first;
        const char *second;
        int order;
    } cases[] = {
        {"", "", 0},       {"a", "", 1},      {"", "a", -1},       {"abc", "abd", -1},
        {"abd", "abc", 1}, {"ab", "abc", -1}, {"abc", "ab", 1},    {"abc", "abc", 0},
        {"\x80", "a", 1},  {"a", "\x80", -1}, {"\xff", "\x80", 1}, {"\x01", "\x7f", -1},
        {"b", "abc", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Sign(TextCompare(c.first, c.second)), c.order)
            << '"' << c.first << "\" vs \"" << c.second << '"';
}

// Each text in a heap block of exactly its size, at every place within
// 32 bytes: the results are right, and nothing outside a block is read
// or written (AddressSanitizer and valgrind watch the blocks' edges).
TEST_P(TextOperationsTest, EveryLengthAtEveryAlignmentInBlocksOfItsSize) {
    struct Block {
        std::unique_ptr<char[]> bytes;
        char *text;
        Block(std::size_t offset, std::size_t length, char fill)
            : bytes(new char[offset + length + 1]), text(bytes.get() + offset) {
            for (std::size_t i = 0; i < offset; ++i)
                bytes[i] = '\0'; // NULs before the text must not count
            for (std::size_t i = 0; i < length; ++i)
                text[i] = static_cast<char>(fill + static_cast<char>(i % 23));
            text[length] = '\0';
        }
    };
    for (std::size_t length = 0; length <= 70; ++length) {
        for (std::size_t first = 0; first < 32; ++first) {
            const Block source(first, length, 'a');
            ASSERT_EQ(TextLength(source.text), length)
                << "length " << length << " at offset " << first;
            for (const std::size_t second : {0u, 1u, 5u, 15u, 16u, 17u, 31u}) {
                const std::string where = "length " + std::to_string(length) + ", offsets " +
                                          std::to_string(first) + " and " + std::to_string(second);
                Block target(second, length, 'A');
                TextCopy(source.text, target.text);
                EXPECT_EQ(std::memcmp(source.text, target.text, length + 1), 0) << where;
                EXPECT_EQ(Sign(TextCompare(source.text, target.text)), 0) << where;
                // Differing at the first byte, in the middle, and at the
                // NUL of the first: the other text is one byte longer.
                for (const std::size_t at : {std::size_t{0}, length / 2, length}) {
                    if (at < length) {
                        Block other(second, length, 'a');
                        other.text[at] = static_cast<char>(source.text[at] + 1);
                        EXPECT_EQ(Sign(TextCompare(source.text, other.text)), -1)
                            << where << ", differing at " << at;
                        EXPECT_EQ(Sign(TextCompare(other.text, source.text)), 1)
                            << where << ", differing at " << at;
                        continue;
                    }
                    const Block other(second, length + 1, 'a');
                    EXPECT_EQ(Sign(TextCompare(source.text, other.text)), -1)
                        << where << ", a prefix";
                    EXPECT_EQ(Sign(TextCompare(other.text, source.text)), 1)
                        << where << ", a prefix";
                }
            }
        }
    }
}

// Texts right against pages that may not be read or written, before and
// after. A read or write past either end of a page ends the test with the
// case that did it.
char guardCase[160];

void ReportGuardCase(int) {
    const char prefix[] = "\nfault beyond the page: ";
    (void)!write(2, prefix, sizeof prefix - 1);
    (void)!write(2, guardCase, std::strlen(guardCase));
    (void)!write(2, "\n", 1);
    _exit(1);
}

TEST_P(TextOperationsTest, NeverReadOrWriteBeyondTheTextsPage) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Two readable pages, each between pages that cannot be touched.
    char *area =
        static_cast<char *>(mmap(nullptr, 5 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    char *one = area + page;
    char *two = area + 3 * page;
    ASSERT_EQ(mprotect(one, page, PROT_READ | PROT_WRITE), 0);
    ASSERT_EQ(mprotect(two, page, PROT_READ | PROT_WRITE), 0);
    struct sigaction report = {}, previousSegv = {}, previousBus = {};
    report.sa_handler = ReportGuardCase;
    sigaction(SIGSEGV, &report, &previousSegv);
    sigaction(SIGBUS, &report, &previousBus);

    for (std::size_t length = 0; length <= 100; ++length) {
        // Ending at the last byte of page one, and starting at its first.
        for (char *text : {one + page - length - 1, one}) {
            std::memset(one, 'x', page);
            text[length] = '\0';
            std::snprintf(guardCase, sizeof guardCase, "TextLength, length %zu at page offset %zu",
                          length, static_cast<std::size_t>(text - one));
            EXPECT_EQ(TextLength(text), length) << guardCase;
            // The other text ends at the end of page two at every place
            // within 32 bytes.
            for (std::size_t shift = 0; shift < 32; ++shift) {
                char *other = two + page - length - 1 - shift;
                std::memset(two, 'y', page);
                std::snprintf(
                    guardCase, sizeof guardCase,
                    "length %zu at page offset %zu, other ending %zu bytes before its page end",
                    length, static_cast<std::size_t>(text - one), shift);
                TextCopy(text, other);
                EXPECT_EQ(std::memcmp(other, text, length + 1), 0) << guardCase;
                EXPECT_EQ(TextCompare(text, other), 0) << guardCase;
                EXPECT_EQ(TextCompare(other, text), 0) << guardCase;
                if (length > 0) {
                    other[length - 1] = 'z';
                    EXPECT_LT(TextCompare(text, other), 0) << guardCase;
                    EXPECT_GT(TextCompare(other, text), 0) << guardCase;
                }
            }
        }
    }
    sigaction(SIGSEGV, &previousSegv, nullptr);
    sigaction(SIGBUS, &previousBus, nullptr);
    munmap(area, 5 * page);
}

// CONSOLE_ASAN (compiler.h): AddressSanitizer found as the library finds
// it, with GCC and with clang.
#if defined(CONSOLE_ASAN)
// The aligned block reads are hidden from AddressSanitizer; the bytes that
// a result depends on are still checked, so a text with no NUL in its heap
// block is reported.
TEST(TextOperationsDeathTest, TextWithoutItsNulIsReportedBySanitizer) {
    const auto unterminated = [] {
        char *bytes = new char[5];
        std::memset(bytes, 'x', 5);
        return bytes;
    };
    EXPECT_DEATH((void)TextLength(unterminated()), "heap-buffer-overflow");
    char target[64];
    EXPECT_DEATH(TextCopy(unterminated(), target), "heap-buffer-overflow");
    EXPECT_DEATH((void)TextCompare(unterminated(), "xxxxxxxxxxxxxxxxxxxx"), "heap-buffer-overflow");
}
#endif

TEST(IsDecimalDigit, TrueExactlyForZeroToNine) {
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(IsDecimalDigit(static_cast<char>(byte)), byte >= 48 && byte <= 57)
            << "byte " << byte;
}

TEST_P(TextOperationsTest, NeverTouchTheConsole) {
    console_double::Reset();
    char target[8];
    TextCopy("abc", target);
    (void)TextLength(target);
    (void)TextCompare(target, "abd");
    (void)IsDecimalDigit('5');
    EXPECT_TRUE(console_double::Calls().empty());
}

} // namespace
