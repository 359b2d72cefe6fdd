// Text output: one console write per call, bytes unchanged.
#include "console.h"
#include "console_double.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using console_double::Service;

namespace {

class TextOutput : public ::testing::Test {
  protected:
    void SetUp() override {
        PutText(""); // the handles are obtained here, outside what is checked
        console_double::Reset();
    }
};

TEST_F(TextOutput, EachTextIsOneWriteOfItsBytesToTheOutputHandle) {
    const std::string texts[] = {
        "", "hello", "a\nb", "tab\there", "\r", "\x01\x80\xff", std::string(5000, 'z')};
    for (const std::string &text : texts)
        PutText(text.c_str());
    const auto writes = console_double::CallsOf(Service::WriteConsoleA);
    ASSERT_EQ(writes.size(), std::size(texts));
    for (std::size_t i = 0; i < writes.size(); ++i) {
        EXPECT_EQ(writes[i].bytes, texts[i]) << "text " << i;
        EXPECT_EQ(writes[i].count, texts[i].size()) << "text " << i;
        EXPECT_EQ(writes[i].handle, console_double::outputHandle) << "text " << i;
    }
    EXPECT_EQ(console_double::Calls().size(), writes.size()) << "only writes are made";
}

TEST_F(TextOutput, NewlineIsCrLfInOneWrite) {
    PutNewline();
    EXPECT_EQ(console_double::Writes(), std::vector<std::string>{"\r\n"});
}

TEST_F(TextOutput, StopsAtTheFirstNul) {
    const char text[] = {'a', 'b', '\0', 'c', '\0'};
    PutText(text);
    EXPECT_EQ(console_double::Writes(), std::vector<std::string>{"ab"});
}

} // namespace
