// What holds from load: the console handles are obtained by the first
// console operation only, and the generator starts from its load state.
// The library keeps its handles and the generator's state for the life of
// the process, and nothing can put them back; so each case runs in a
// process of its own, this program started again to run that case alone.
// The cases hold however the program is run: each in a process by CTest,
// or all of them in one, in any order.
#include "console.h"
#include "console_double.h"
#include "facts.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

using console_double::Service;

namespace {

// Runs `check` with its failures caught, writes them to standard error and
// ends the process: with status 0 when there were none, else 1.
template <typename Check> [[noreturn]] void RunAndExit(Check check) {
    ::testing::TestPartResultArray results;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        check();
    }
    int failed = 0;
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult &result = results.GetTestPartResult(i);
        if (result.failed()) {
            std::ostringstream shown;
            shown << result;
            std::fprintf(stderr, "%s\n", shown.str().c_str());
            ++failed;
        }
    }
    std::fflush(stderr);
    std::_Exit(failed == 0 ? 0 : 1);
}

// Runs `check` in this program started again for the current test alone,
// where it is the first thing done with the library and the scripted
// console, and fails unless all its expectations held there. The failures
// that process saw are shown with this failure.
template <typename Check> void ExpectFromLoad(Check check) {
    // The "fast" style would fork this process, with the library as the
    // tests before have left it; "threadsafe" starts the program anew.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunAndExit(check), ::testing::ExitedWithCode(0), "");
}

TEST(FirstUse, HandlesAreObtainedOnceByTheFirstConsoleOperation) {
    ExpectFromLoad([] {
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
    });
}

TEST(FirstUse, LineInputAloneObtainsTheHandles) {
    ExpectFromLoad([] {
        char line[8];
        console_double::Type("hi\n");
        EXPECT_EQ(GetLine(sizeof line, line), 2u);
        const auto asked = console_double::CallsOf(Service::GetStdHandle);
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0].count, STD_INPUT_HANDLE);
        EXPECT_EQ(asked[1].count, STD_OUTPUT_HANDLE);
        const auto reads = console_double::CallsOf(Service::ReadConsoleA);
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(reads[0].handle, console_double::inputHandle);
    });
}

TEST(FirstUse, GeneratorStartsFromItsLoadState) {
    ExpectFromLoad([] {
        for (const uint64_t value : facts::kFirstRandomValues)
            EXPECT_EQ(NextRandom(), value);
    });
}

} // namespace
