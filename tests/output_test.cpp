// Text output: one console write per call, bytes unchanged.
#include "console.h"
#include "console_double.h"
#include "internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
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
// in as many writes as it needs, none of it lost. The text is an address
// range reserved with no access, of which only the pages that its writes
// start in are readable (the scripted console records the first bytes of
// each write): its first page, and the two around 4 GiB, where the second
// write starts and the NUL is. The length is given, as PutText gives it
// once measured: measuring it would read every page.
TEST_F(TextOutput, TextOfFourGibibytesOrMoreIsWrittenWhole) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t length = (std::size_t{1} << 32) + 5;
    const std::size_t size = (length + 1 + page - 1) / page * page;
    void *area = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    char *text = static_cast<char *>(area);
    const std::size_t second = 0xFFFFFFFFu; // where the second write starts
    const std::size_t tail = second / page * page;
    ASSERT_EQ(mprotect(text, page, PROT_READ | PROT_WRITE), 0);
    ASSERT_EQ(mprotect(text + tail, size - tail, PROT_READ | PROT_WRITE), 0);
    std::memset(text, 'x', page);
    std::memset(text + tail, 'y', length - tail);
    text[second] = 'z';
    text[length] = '\0';

    console_detail::WriteText(text, length);
    munmap(area, size);
    const auto writes = console_double::CallsOf(Service::WriteConsoleA);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].count, 0xFFFFFFFFu);
    EXPECT_EQ(writes[0].bytes, std::string(16, 'x'));
    EXPECT_EQ(writes[1].count, 6u);
    EXPECT_EQ(writes[1].bytes, "zyyyyy");
}

} // namespace
