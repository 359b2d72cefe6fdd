// Text output: one console write per call, bytes unchanged.
#include "console.h"
#include "console_double.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/mman.h>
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

// A console write takes a 32-bit count: a text of 4 GiB or more goes out
// in as many writes as it needs, none of it lost.
TEST_F(TextOutput, TextOfFourGibibytesOrMoreIsWrittenWhole) {
    const std::size_t length = (std::size_t{1} << 32) + 5;
    void *area = mmap(nullptr, length + 1, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area == MAP_FAILED)
        GTEST_SKIP() << "no room for a text of 4 GiB";
    madvise(area, length + 1, MADV_HUGEPAGE); // fewer page faults, where it is offered
    char *text = static_cast<char *>(area);
    std::memset(text, 'x', length);
    text[length] = '\0';
    PutText(text);
    munmap(area, length + 1);
    const auto writes = console_double::CallsOf(Service::WriteConsoleA);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].count, 0xFFFFFFFFu);
    EXPECT_EQ(writes[1].count, 6u);
    EXPECT_EQ(writes[1].bytes, "xxxxxx");
}

} // namespace
