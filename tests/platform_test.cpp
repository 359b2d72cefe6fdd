// The POSIX stand-in's services, on real file descriptors. Each case that
// changes standard streams or ends a process runs in a child process.
#include "console_services.h"
#include "facts.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs `body` in a child process; `meanwhile` runs in this one before the
// child is waited for. Returns the child's wait status.
int InChild(
    const std::function<void()> &body, const std::function<void()> &meanwhile = [] {}) {
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    meanwhile();
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

TEST(GetStdHandle, OnlyTheThreeStandardHandlesAreValid) {
    EXPECT_NE(GetStdHandle(STD_INPUT_HANDLE), INVALID_HANDLE_VALUE);
    EXPECT_NE(GetStdHandle(STD_OUTPUT_HANDLE), INVALID_HANDLE_VALUE);
    EXPECT_NE(GetStdHandle(STD_ERROR_HANDLE), INVALID_HANDLE_VALUE);
    EXPECT_NE(GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE));
    EXPECT_NE(GetStdHandle(STD_ERROR_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE));
    EXPECT_EQ(GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_INPUT_HANDLE));
    for (DWORD other : {DWORD{0}, DWORD{1}, static_cast<DWORD>(-13), static_cast<DWORD>(-9)})
        EXPECT_EQ(GetStdHandle(other), INVALID_HANDLE_VALUE) << "id " << other;
}

TEST(ServicesOnTheWrongHandle, FailAndReportNothing) {
    char byte = 0;
    DWORD count = 99;
    DWORD mode = 0;
    EXPECT_FALSE(ReadConsoleA(GetStdHandle(STD_OUTPUT_HANDLE), &byte, 1, &count, nullptr));
    EXPECT_EQ(count, 0u);
    count = 99;
    EXPECT_FALSE(WriteConsoleA(GetStdHandle(STD_INPUT_HANDLE), "x", 1, &count, nullptr));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(WriteConsoleA(INVALID_HANDLE_VALUE, "x", 1, &count, nullptr));
    EXPECT_FALSE(GetConsoleMode(INVALID_HANDLE_VALUE, &mode));
    EXPECT_FALSE(SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), 0));
}

TEST(WriteConsoleA, WritesAllBytesAndReportsTheCount) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string got;
    const int status = InChild(
        [&] {
            dup2(fds[1], 1);
            const std::string big(200000, 'b'); // more than a pipe holds at once
            DWORD written = 0;
            const BOOL ok = WriteConsoleA(GetStdHandle(STD_OUTPUT_HANDLE), big.data(),
                                          static_cast<DWORD>(big.size()), &written, nullptr);
            _exit(ok && written == big.size() ? 0 : 1);
        },
        [&] {
            close(fds[1]);
            char chunk[65536];
            ssize_t n;
            while ((n = read(fds[0], chunk, sizeof chunk)) > 0)
                got.append(chunk, static_cast<std::size_t>(n));
            close(fds[0]);
        });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(got, std::string(200000, 'b'));
}

// The error handle writes to standard error.
TEST(WriteConsoleA, TheErrorHandleWritesToStandardError) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string got;
    const int status = InChild(
        [&] {
            dup2(fds[1], 2);
            DWORD written = 0;
            const BOOL ok =
                WriteConsoleA(GetStdHandle(STD_ERROR_HANDLE), "err\r\n", 5, &written, nullptr);
            _exit(ok && written == 5 ? 0 : 1);
        },
        [&] {
            close(fds[1]);
            char chunk[64];
            ssize_t n;
            while ((n = read(fds[0], chunk, sizeof chunk)) > 0)
                got.append(chunk, static_cast<std::size_t>(n));
            close(fds[0]);
        });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(got, "err\r\n");
}

// A write to a pipe whose reader has gone away, in a child whose SIGPIPE
// is as given.
int WriteToAClosedPipe(void (*disposition)(int)) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    close(fds[0]);
    const int status = InChild([&] {
        signal(SIGPIPE, disposition);
        dup2(fds[1], 1);
        DWORD written = 99;
        const BOOL ok =
            WriteConsoleA(GetStdHandle(STD_OUTPUT_HANDLE), "lost", 4, &written, nullptr);
        _exit(!ok && written == 0 ? 7 : 1);
    });
    close(fds[1]);
    return status;
}

TEST(WriteConsoleA, AReaderThatHasGoneAwayEndsTheProcess) {
    const int status = WriteToAClosedPipe(SIG_DFL);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGPIPE);
}

// With SIGPIPE ignored the write fails with EPIPE; the process still ends,
// with the status a shell shows for SIGPIPE, as on Windows.
TEST(WriteConsoleA, WithSigpipeIgnoredAReaderThatHasGoneAwayEndsTheProcessWith141) {
    const int status = WriteToAClosedPipe(SIG_IGN);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 141);
}

TEST(WriteConsoleA, AProgramsOwnSigpipeHandlerIsKept) {
    const int status = InChild([] {
        signal(SIGPIPE, [](int) { _exit(9); });
        int fds[2];
        if (pipe(fds) != 0)
            _exit(1);
        close(fds[0]);
        dup2(fds[1], 1);
        DWORD written = 0;
        WriteConsoleA(GetStdHandle(STD_OUTPUT_HANDLE), "x", 1, &written, nullptr);
        _exit(2);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 9);
}

TEST(ExitProcess, KeepsTheLowByteAndNeverTurnsFailureIntoSuccess) {
    const struct {
        UINT status;
        int seen;
    } cases[] = {{0, 0},   {1, 1},   {3, 3},           {255, 255},         {256, 1},
                 {257, 1}, {512, 1}, {0x12345600u, 1}, {0xFFFFFFFFu, 255}, {0x80000000u, 1}};
    for (const auto &c : cases) {
        const int status = InChild([&] { ExitProcess(c.status); });
        ASSERT_TRUE(WIFEXITED(status)) << "status " << c.status;
        EXPECT_EQ(WEXITSTATUS(status), c.seen) << "status " << c.status;
    }
}

// The seconds of the clock that GetSystemTime reads. Not time(): on Linux
// it reads a coarser clock, which lags this one by up to a tick, so near a
// second's turn it can still give the second before.
time_t RealtimeSeconds() {
    struct timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

TEST(GetSystemTime, IsTheCurrentTimeInUtc) {
    SYSTEMTIME t = {};
    const time_t before = RealtimeSeconds();
    GetSystemTime(&t);
    const time_t after = RealtimeSeconds();
    struct tm utc = {};
    utc.tm_year = t.wYear - 1900;
    utc.tm_mon = t.wMonth - 1;
    utc.tm_mday = t.wDay;
    utc.tm_hour = t.wHour;
    utc.tm_min = t.wMinute;
    utc.tm_sec = t.wSecond;
    const time_t seconds = timegm(&utc);
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
    EXPECT_EQ(t.wDayOfWeek, utc.tm_wday) << "0 is Sunday";
    EXPECT_GE(t.wMonth, 1);
    EXPECT_LE(t.wMonth, 12);
    EXPECT_LE(t.wMilliseconds, 999);
}

TEST(GetSystemTime, MillisecondsMove) {
    // Two readings at least 2 ms apart differ in their milliseconds or in
    // their seconds: the field is not a constant.
    SYSTEMTIME a = {}, b = {};
    GetSystemTime(&a);
    struct timespec pause = {0, 2500000};
    nanosleep(&pause, nullptr);
    GetSystemTime(&b);
    EXPECT_TRUE(a.wMilliseconds != b.wMilliseconds || a.wSecond != b.wSecond);
}

TEST(ConsoleMode, StartsWithTheThreeFlagsAndIsAValueOnAPipe) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "ab\ncd\n", 6), 6);
    close(fds[1]);
    const int status = InChild([&] {
        dup2(fds[0], 0);
        HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
        DWORD mode = 0;
        if (!GetConsoleMode(in, &mode) || mode != facts::kStartingMode)
            _exit(1);
        if (!SetConsoleMode(in, 0) || !GetConsoleMode(in, &mode) || mode != 0)
            _exit(2);
        // With line input off a read hands over the bytes as they are.
        char bytes[8] = {};
        DWORD count = 0;
        if (!ReadConsoleA(in, bytes, 3, &count, nullptr) || count != 3 ||
            std::memcmp(bytes, "ab\n", 3) != 0)
            _exit(3);
        SetConsoleMode(in, facts::kStartingMode);
        if (!ReadConsoleA(in, bytes, 8, &count, nullptr) || count != 4 ||
            std::memcmp(bytes, "cd\r\n", 4) != 0)
            _exit(4);
        _exit(0);
    });
    close(fds[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ReadConsoleA, ClosedInputFailsWithoutACount) {
    const int status = InChild([] {
        close(0);
        char bytes[4];
        DWORD count = 5;
        const BOOL ok = ReadConsoleA(GetStdHandle(STD_INPUT_HANDLE), bytes, 4, &count, nullptr);
        _exit(!ok && count == 0 ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// In line-input mode on a pipe: what reads of the given sizes hand over,
// one after another, and that no byte past the count reported is written.
// The lines run across the ends of the stand-in's 64 KiB input buffer too.
TEST(ReadConsoleA, LineInputOnAPipeHandsOverLinesEndingInCrLf) {
    const std::string y(70000, 'y');
    const std::string q(65535, 'q');
    // Lines of every length from 0 to 20, each ending in LF and in CR LF,
    // handed over whole.
    std::string lines;
    std::vector<DWORD> roomy;
    std::vector<std::string> linesOut;
    for (std::size_t n = 0; n <= 20; ++n) {
        for (const char *ending : {"\n", "\r\n"}) {
            const std::string line = std::string("0123456789abcdefghijk").substr(0, n);
            lines += line + ending;
            roomy.push_back(80);
            linesOut.push_back(line + "\r\n");
        }
    }
    const struct {
        std::string input;
        std::vector<DWORD> counts;
        std::vector<std::string> pieces;
    } cases[] = {
        {"abc\n", {10}, {"abc\r\n"}},
        {"abc\n", {4, 4}, {"abc\r", "\n"}},
        {"abc\r\n", {4, 4}, {"abc\r", "\n"}},
        {"abc\r\n", {5}, {"abc\r\n"}},
        {"abc\r\ndef\n", {3, 10, 10}, {"abc", "\r\n", "def\r\n"}},
        {"a\rb\r\rc\n", {20}, {"a\rb\r\rc\r\n"}},
        {"\n\n", {1, 1, 5}, {"\r", "\n", "\r\n"}},
        {"abcdef", {4, 4, 4}, {"abcd", "ef", ""}},
        {"0123456789abcdefghij\nk\n", {17, 17, 17}, {"0123456789abcdefg", "hij\r\n", "k\r\n"}},
        {y + "\nz\n", {80000, 10}, {y + "\r\n", "z\r\n"}},
        {y + "\n", {65536, 80000}, {y.substr(0, 65536), y.substr(65536) + "\r\n"}},
        {q + "\r\n", {65535, 3}, {q, "\r\n"}},
        {q + "\n", {65536, 3}, {q + "\r", "\n"}},
        {lines, roomy, linesOut},
        // With a line before them, so that they are already buffered: an
        // LF within the bytes searched but past the room for the line's CR
        // LF, one just within it, and one just past the bytes searched.
        {"x\n0123456789abcd\nx\n", {15, 15, 15, 15}, {"x\r\n", "0123456789abcd\r", "\n", "x\r\n"}},
        {"x\n0123456789abc\n", {15, 15}, {"x\r\n", "0123456789abc\r\n"}},
        {"x\n0123456789abcde\n", {16, 16, 16}, {"x\r\n", "0123456789abcde\r", "\n"}},
    };
    for (const auto &c : cases) {
        std::string name = "input of " + std::to_string(c.input.size()) + " bytes \"";
        for (const char ch : c.input.substr(0, 24))
            name += ch == '\r' ? "\\r" : ch == '\n' ? "\\n" : std::string(1, ch);
        name += "\"";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        FILE *results = std::tmpfile();
        ASSERT_NE(results, nullptr);
        const int status = InChild(
            [&] {
                close(fds[1]);
                dup2(fds[0], 0);
                HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
                for (const DWORD count : c.counts) {
                    std::vector<char> bytes(count + 16, '#');
                    DWORD got = 0;
                    if (!ReadConsoleA(in, bytes.data(), count, &got, nullptr) || got > count)
                        _exit(1);
                    for (std::size_t i = got; i < bytes.size(); ++i)
                        if (bytes[i] != '#')
                            _exit(2);
                    std::fwrite(&got, sizeof got, 1, results);
                    std::fwrite(bytes.data(), 1, got, results);
                }
                std::fflush(results);
                _exit(0);
            },
            [&] {
                close(fds[0]);
                const ssize_t written = write(fds[1], c.input.data(), c.input.size());
                EXPECT_EQ(written, static_cast<ssize_t>(c.input.size())) << name;
                close(fds[1]);
            });
        ASSERT_TRUE(WIFEXITED(status)) << name;
        EXPECT_EQ(WEXITSTATUS(status), 0) << name << ": 1 a read failed, 2 it wrote past its count";
        std::rewind(results);
        std::vector<std::string> pieces;
        DWORD got = 0;
        while (std::fread(&got, sizeof got, 1, results) == 1) {
            std::string piece(got, '\0');
            ASSERT_EQ(std::fread(&piece[0], 1, got, results), got) << name;
            pieces.push_back(piece);
        }
        std::fclose(results);
        EXPECT_EQ(pieces, c.pieces) << name;
    }
}

} // namespace
