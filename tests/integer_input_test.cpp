// Integer input through the scripted console: the console calls of each
// outcome, and input that only a console gives. What typed lines read as
// is the shared table's (tests/shared/cases.py), which the whole-process
// tests type into the library on pipes, on a terminal and under Wine.
#include "console.h"
#include "console_double.h"
#include "facts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using console_double::Service;

namespace {

const std::string kFormat = FORMAT_MESSAGE;
const std::string kOverflow = OVERFLOW_MESSAGE;
// The characters of a line that are looked at.
const std::size_t kLooked = facts::kIntegerLineCapacity - 1;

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

// A value writes nothing; an error writes its message and then the line
// break, one write each. Either way the next line is left for the next
// call, also after a line too long for the buffer.
TEST(GetSigned64, ConsoleCallsOfEachOutcome) {
    const Case cases[] = {
        {"42", 42, nullptr},
        {"abc", 0, &kFormat},
        {"9223372036854775808", 0, &kOverflow},
        {std::string(kLooked + 6, '9'), 0, &kOverflow},
        // The 5 is the first character past those looked at.
        {"-" + std::string(kLooked - 1, '0') + "5", 0, nullptr},
        // A CR without its LF stays in the line, and ends the digits.
        {"7\r", 7, nullptr},
        // A vertical tab is not a blank.
        {"\v12", 0, &kFormat},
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

TEST(GetSigned64, ReadsEachLineIntoABufferOfItsCapacity) {
    console_double::Reset();
    console_double::Type(std::string(2 * facts::kIntegerLineCapacity, '1') + "\n-3\n");
    EXPECT_TRUE(GetSigned64().errorFlag);
    const auto reads = console_double::CallsOf(Service::ReadConsoleA);
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads[0].count, facts::kIntegerLineCapacity);
    const Signed64Result next = GetSigned64();
    EXPECT_EQ(next.value, -3) << "the rest of the long line was discarded";
    EXPECT_FALSE(next.errorFlag);
}

} // namespace
