// Line input through the scripted console.
#include "console.h"
#include "console_double.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using console_double::Service;

namespace {

const char kGuard = '#';

class LineInput : public ::testing::Test {
  protected:
    void SetUp() override {
        PutText("");
        console_double::Reset();
    }

    // Reads into a buffer of exactly `maxChars` bytes with guard bytes on
    // both sides, and checks that the guards and the NUL are where the
    // result says.
    std::string Read(uint64_t maxChars, uint64_t *result) {
        std::vector<char> area(maxChars + 2, kGuard);
        *result = GetLine(maxChars, area.data() + 1);
        EXPECT_EQ(area.front(), kGuard) << "byte before the buffer";
        EXPECT_EQ(area.back(), kGuard) << "byte after the buffer";
        EXPECT_LT(*result, maxChars);
        EXPECT_EQ(area[1 + *result], '\0') << "the text ends where the result says";
        return std::string(area.data() + 1, *result);
    }

    std::vector<DWORD> ModesSet() {
        std::vector<DWORD> modes;
        for (const auto &call : console_double::CallsOf(Service::SetConsoleMode))
            modes.push_back(call.mode);
        return modes;
    }
};

// A typed line read into a buffer of each capacity: the text kept, and what
// is read and thrown away after it, one byte at a time with every mode flag
// off and the mode put back after; the next read starts at the next line.
TEST_F(LineInput, TypedLinesByCapacity) {
    const struct {
        uint64_t capacity;
        std::string typed;
        std::string text;
        std::string discarded;
    } cases[] = {
        {5, "", "", ""},
        {5, "abc", "abc", ""},
        {5, "abcd", "abcd", "\n"},
        {5, "abcde", "abcd", "\r\n"},
        {5, "abcdef", "abcd", "f\r\n"},
        {5, "a\tb", "a\tb", ""},
        {5, "  x", "  x", ""},
        // Room for one letter: a line of one letter still has its CR LF to
        // discard.
        {2, "a", "a", "\n"},
        // Room for the NUL alone: every line is thrown away.
        {1, "", "", "\n"},
        {1, "a", "", "\r\n"},
        {1, "hello", "", "ello\r\n"},
    };
    for (const auto &c : cases) {
        const std::string name =
            "capacity " + std::to_string(c.capacity) + ", typed \"" + c.typed + '"';
        console_double::Reset();
        console_double::Type(c.typed + "\nnext\n");
        uint64_t result = 0;
        EXPECT_EQ(Read(c.capacity, &result), c.text) << name;
        EXPECT_EQ(result, c.text.size()) << name;

        const auto reads = console_double::CallsOf(Service::ReadConsoleA);
        ASSERT_GE(reads.size(), 1u) << name;
        EXPECT_EQ(reads[0].count, c.capacity) << name;
        std::string discarded;
        for (std::size_t i = 1; i < reads.size(); ++i) {
            EXPECT_EQ(reads[i].count, 1u) << name << ": one byte at a time";
            EXPECT_EQ(reads[i].mode, 0u) << name << ": with every mode flag off";
            discarded += reads[i].bytes;
        }
        EXPECT_EQ(discarded, c.discarded) << name;
        EXPECT_EQ(ModesSet(), c.discarded.empty()
                                  ? std::vector<DWORD>{}
                                  : (std::vector<DWORD>{0, console_double::kStartingMode}))
            << name;
        EXPECT_EQ(console_double::Unread(), "next\n")
            << name << ": the next read starts at the next line";
        EXPECT_TRUE(console_double::Writes().empty()) << name;
    }
}

TEST_F(LineInput, ModeIsPutBackAsItWas) {
    console_double::SetMode(0x1F7);
    console_double::Type("a long line\n");
    uint64_t result = 0;
    EXPECT_EQ(Read(4, &result), "a l");
    EXPECT_EQ(ModesSet(), (std::vector<DWORD>{0, 0x1F7}));
    EXPECT_EQ(console_double::Mode(), 0x1F7u);
}

TEST_F(LineInput, SuccessiveLinesEachStartAtTheirBeginning) {
    console_double::Type("first line\nsecond\nthird one is long\n\nlast\n");
    const std::vector<std::string> expected = {"first l", "second", "third o", "", "last"};
    for (const std::string &text : expected) {
        uint64_t result = 0;
        EXPECT_EQ(Read(8, &result), text);
    }
}

TEST_F(LineInput, ReadsTheLineEndingDoesNotProduce) {
    const struct {
        std::vector<std::string> reads;
        uint64_t maxChars;
        std::string text;
    } cases[] = {
        {{"ab\ncd\r\n"}, 10, "ab"}, // an LF inside the read ends the text there
        {{"ab\n"}, 10, "ab"},       // an LF with no CR before it
        {{"\n"}, 10, ""},           // an LF first
        {{"\r\n"}, 2, ""},          // CR LF filling the buffer exactly
        {{"a\rb\r\n"}, 10, "a\rb"}, // a CR without its LF stays
        {{"last"}, 10, "last"},     // a last line with no line break
        {{"\r"}, 10, "\r"},
        {{std::string("\0x\r\n", 4)}, 10, std::string("\0x", 2)}, // a NUL byte is kept
    };
    for (const auto &c : cases) {
        console_double::Reset();
        for (const std::string &r : c.reads)
            console_double::ScriptRead(r);
        uint64_t result = 0;
        EXPECT_EQ(Read(c.maxChars, &result), c.text) << "read " << c.reads[0];
        EXPECT_EQ(console_double::CallsOf(Service::ReadConsoleA).size(), 1u)
            << "read " << c.reads[0] << ": nothing is discarded";
        EXPECT_TRUE(ModesSet().empty()) << "read " << c.reads[0];
    }
}

TEST_F(LineInput, EndOfInputGivesAnEmptyText) {
    char buffer[8] = "previou";
    EXPECT_EQ(GetLine(sizeof buffer, buffer), 0u);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(std::string(buffer + 1, 6), "reviou") << "only the first byte is written";

    console_double::ScriptRead("", false);
    buffer[0] = 'x';
    EXPECT_EQ(GetLine(sizeof buffer, buffer), 0u) << "a failing read";
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(LineInput, CapacityZeroTouchesNothing) {
    char buffer = kGuard;
    console_double::Type("abc\n");
    EXPECT_EQ(GetLine(0, &buffer), 0u);
    EXPECT_EQ(buffer, kGuard);
    EXPECT_TRUE(console_double::Calls().empty());
}

TEST_F(LineInput, DiscardingStopsAtEndOfInputAndFailingReads) {
    // The line ends without a line break, in the middle of what is thrown away.
    console_double::Type("abcdefgh");
    uint64_t result = 0;
    EXPECT_EQ(Read(5, &result), "abcd");
    EXPECT_EQ(ModesSet(), (std::vector<DWORD>{0, console_double::kStartingMode}));
    EXPECT_EQ(console_double::Unread(), "");

    console_double::Reset();
    console_double::ScriptRead("abcde");
    console_double::ScriptRead("f");
    console_double::ScriptRead("g", false);
    console_double::Type("next\n");
    EXPECT_EQ(Read(5, &result), "abcd");
    EXPECT_EQ(console_double::CallsOf(Service::ReadConsoleA).size(), 3u);
    EXPECT_EQ(ModesSet(), (std::vector<DWORD>{0, console_double::kStartingMode}));
}

// With line input off the keys come as typed: a full buffer is not a cut
// line, and nothing more is read, so no key waits on an Enter that would
// only give a CR.
TEST_F(LineInput, WithLineInputOffNothingIsDiscarded) {
    for (const DWORD mode : {0u, 1u, 5u, 0x1F5u}) {
        console_double::Reset();
        console_double::SetMode(mode);
        console_double::ScriptRead("\x1b[");
        console_double::ScriptRead("A");
        uint64_t result = 0;
        EXPECT_EQ(Read(2, &result), "\x1b") << "mode " << mode;
        EXPECT_EQ(console_double::CallsOf(Service::ReadConsoleA).size(), 1u) << "mode " << mode;
        EXPECT_TRUE(ModesSet().empty()) << "mode " << mode;
        EXPECT_EQ(Read(2, &result), "A") << "mode " << mode;
    }
}

TEST_F(LineInput, ModeThatCannotBeReadIsLeftAlone) {
    console_double::FailGetConsoleMode(true);
    console_double::SetMode(ENABLE_LINE_INPUT);
    console_double::ScriptRead("abcde");
    console_double::ScriptRead("x");
    console_double::ScriptRead("\n");
    uint64_t result = 0;
    EXPECT_EQ(Read(5, &result), "abcd");
    EXPECT_TRUE(ModesSet().empty());
    EXPECT_EQ(console_double::CallsOf(Service::ReadConsoleA).size(), 3u);
}

TEST_F(LineInput, HugeCapacityIsReadAsTheLargestConsoleCount) {
    char buffer[16];
    console_double::Type("abc\n");
    EXPECT_EQ(GetLine(uint64_t{1} << 32, buffer), 3u);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(console_double::CallsOf(Service::ReadConsoleA).at(0).count, 0xFFFFFFFFu);
}

} // namespace
