// Text operations: length, copy, comparison, the digit test. The tests
// run on whatever this program is linked with: the library's 16-byte
// blocks on x86-64 (text_test), the byte loops (text_reference_test).
#include "compiler.h"
#include "console.h"
#include "console_double.h"
#include "facts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(TextLengthTest, CountsBytesBeforeTheFirstNul) {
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

TEST(TextCopyTest, CopiesTheTextAndItsNulAndNothingMore) {
    for (const std::string source : {"", "a", "hello world", "\x01\x7f\x80\xff"}) {
        char target[32];
        for (char &byte : target)
            byte = '#';
        TextCopy(source.c_str(), target);
        EXPECT_EQ(std::string(target, source.size() + 1), source + '\0') << source;
        EXPECT_EQ(target[source.size() + 1], '#') << "byte after the NUL, source " << source;
    }
}

TEST(TextCopyTest, TargetBelowAnOverlappingSourceGetsACorrectCopy) {
    char text[] = "xxabcdef";
    TextCopy(text + 2, text);
    EXPECT_STREQ(text, "abcdef");
}

// The target 1 to 40 bytes below the source, texts of every length up to
// three blocks and two longer: the copy must be what a copy of one byte at
// a time from the first gives.
TEST(TextCopyTest, OverlappingTextsAsIfOneByteAtATime) {
    std::vector<std::size_t> lengths = {100, 257};
    for (std::size_t length = 0; length <= 50; ++length)
        lengths.push_back(length);
    for (const std::size_t length : lengths) {
        for (std::size_t below = 1; below <= 40; ++below) {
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

TEST(TextCompareTest, OrdersBytesAsUnsignedValues) {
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

// Each text in a heap block of exactly its size, at every pair of places
// within a 16-byte block: the results are right, and nothing outside a
// block is read or written (AddressSanitizer and valgrind watch the
// blocks' edges). The texts differ at every place, by a greater byte or by
// an early NUL, or one is the other and one byte more.
TEST(TextOperationsTest, EveryLengthAtEveryPairOfOffsetsInBlocksOfItsSize) {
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
        for (std::size_t first = 0; first < 16; ++first) {
            const Block source(first, length, 'a');
            ASSERT_EQ(TextLength(source.text), length)
                << "length " << length << " at offset " << first;
            for (std::size_t second = 0; second < 16; ++second) {
                const std::string where = "length " + std::to_string(length) + ", offsets " +
                                          std::to_string(first) + " and " + std::to_string(second);
                Block target(second, length, 'A');
                TextCopy(source.text, target.text);
                EXPECT_EQ(std::memcmp(source.text, target.text, length + 1), 0) << where;
                EXPECT_EQ(TextCompare(source.text, target.text), 0) << where;
                for (std::size_t at = 0; at < length; ++at) {
                    target.text[at] = static_cast<char>(source.text[at] + 1);
                    EXPECT_EQ(Sign(TextCompare(source.text, target.text)), -1)
                        << where << ", greater at " << at;
                    EXPECT_EQ(Sign(TextCompare(target.text, source.text)), 1)
                        << where << ", greater at " << at;
                    target.text[at] = '\0';
                    EXPECT_EQ(Sign(TextCompare(source.text, target.text)), 1)
                        << where << ", NUL at " << at;
                    EXPECT_EQ(Sign(TextCompare(target.text, source.text)), -1)
                        << where << ", NUL at " << at;
                    target.text[at] = source.text[at];
                }
                const Block longer(second, length + 1, 'a');
                EXPECT_EQ(Sign(TextCompare(source.text, longer.text)), -1) << where << ", a prefix";
                EXPECT_EQ(Sign(TextCompare(longer.text, source.text)), 1) << where << ", a prefix";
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

TEST(TextOperationsTest, NeverReadOrWriteBeyondTheTextsPages) {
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

    // A page of 'x' with a NUL in its last byte: a text of every length
    // ends at its end.
    const auto fillWithTexts = [page](char *start) {
        std::memset(start, 'x', page - 1);
        start[page - 1] = '\0';
    };
    const auto endingAt = [page](char *start, std::size_t length) {
        return start + page - 1 - length;
    };
    fillWithTexts(one);
    for (std::size_t length = 0; length <= 100; ++length) {
        char *text = endingAt(one, length);
        std::snprintf(guardCase, sizeof guardCase, "TextLength, length %zu", length);
        EXPECT_EQ(TextLength(text), length) << guardCase;

        std::memset(two, 'y', page);
        char *target = endingAt(two, length);
        std::snprintf(guardCase, sizeof guardCase, "TextCopy, length %zu", length);
        TextCopy(text, target);
        EXPECT_EQ(std::memcmp(target, text, length + 1), 0) << guardCase;
        EXPECT_EQ(target[-1], 'y') << guardCase;

        // Against texts up to 20 bytes shorter or longer, at every offset
        // from this one, the same, and then with a greater byte at the
        // last place of the shorter.
        fillWithTexts(two);
        for (std::size_t otherLength = length > 20 ? length - 20 : 0; otherLength <= length + 20;
             ++otherLength) {
            char *other = endingAt(two, otherLength);
            std::snprintf(guardCase, sizeof guardCase, "TextCompare, lengths %zu and %zu", length,
                          otherLength);
            const int order = Sign(static_cast<int>(length) - static_cast<int>(otherLength));
            EXPECT_EQ(Sign(TextCompare(text, other)), order) << guardCase;
            EXPECT_EQ(Sign(TextCompare(other, text)), -order) << guardCase;
            const std::size_t shorter = std::min(length, otherLength);
            if (shorter > 0) {
                other[shorter - 1] = 'z';
                EXPECT_LT(TextCompare(text, other), 0) << guardCase << ", differing";
                EXPECT_GT(TextCompare(other, text), 0) << guardCase << ", differing";
                other[shorter - 1] = 'x';
            }
        }
    }

    // Texts that start at the first byte of a page, after one that cannot
    // be read.
    for (std::size_t length = 0; length <= 40; ++length) {
        fillWithTexts(one);
        one[length] = '\0';
        std::snprintf(guardCase, sizeof guardCase, "length %zu from a page start", length);
        EXPECT_EQ(TextLength(one), length) << guardCase;
        fillWithTexts(two);
        EXPECT_EQ(TextCompare(one, endingAt(two, length)), 0) << guardCase;
        EXPECT_EQ(TextCompare(endingAt(two, length), one), 0) << guardCase;
        std::memset(two, 'y', page);
        TextCopy(one, endingAt(two, length));
        EXPECT_EQ(std::memcmp(one, endingAt(two, length), length + 1), 0) << guardCase;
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

TEST(TextOperationsTest, NeverTouchTheConsole) {
    console_double::Reset();
    char target[8];
    TextCopy("abc", target);
    (void)TextLength(target);
    (void)TextCompare(target, "abd");
    (void)IsDecimalDigit('5');
    EXPECT_TRUE(console_double::Calls().empty());
}

} // namespace
