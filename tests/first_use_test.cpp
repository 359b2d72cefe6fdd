// What holds from load: the console handles are obtained by the first
// console operation only, and the generator starts from its load state.
// Each test needs a fresh process: CTest runs every test of this program in
// a process of its own.
#include "console.h"
#include "console_double.h"

#include <gtest/gtest.h>

using console_double::Service;

namespace {

TEST(FirstUse, HandlesAreObtainedOnceByTheFirstConsoleOperation) {
    char target[4];
    TextCopy("ab", target);
    (void)TextCompare(target, "ab");
    EXPECT_TRUE(console_double::CallsOf(Service::GetStdHandle).empty())
        << "operations that do not touch the console never ask for handles";

    PutNewline();
    const auto asked = console_double::CallsOf(Service::GetStdHandle);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].count, STD_INPUT_HANDLE);
    EXPECT_EQ(asked[1].count, STD_OUTPUT_HANDLE);
    EXPECT_EQ(console_double::Calls().back().handle, console_double::outputHandle);

    console_double::Type("7\n");
    PutSigned64(5);
    (void)GetSigned64();
    PutText("x");
    EXPECT_EQ(console_double::CallsOf(Service::GetStdHandle).size(), 2u);
    const auto reads = console_double::CallsOf(Service::ReadConsoleA);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0].handle, console_double::inputHandle);
}

TEST(FirstUse, LineInputAloneObtainsTheHandles) {
    char line[8];
    console_double::Type("hi\n");
    EXPECT_EQ(GetLine(sizeof line, line), 2u);
    EXPECT_EQ(console_double::CallsOf(Service::GetStdHandle).size(), 2u);
    EXPECT_EQ(console_double::CallsOf(Service::ReadConsoleA).at(0).handle,
              console_double::inputHandle);
}

TEST(FirstUse, GeneratorStartsFromItsLoadState) {
    // From state 1: states 0x29E2C0, 0x88C823F683, 0x1BEABFB18BE873A.
    EXPECT_EQ(NextRandom(), 0xC0000000000029E2u);
    EXPECT_EQ(NextRandom(), 0x8300000088C823F6u);
    EXPECT_EQ(NextRandom(), 0x3A01BEABFB18BE87u);
}

} // namespace
