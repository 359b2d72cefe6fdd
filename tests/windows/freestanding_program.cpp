// A program with no C runtime at all that uses every public operation of
// the library: it is entered at FreestandingEntry, links nothing but the
// library and KERNEL32, and so shows that the library needs nothing else.
//
// On the console it writes number output, reads a line with capacity 8
// and an integer, and writes what it got:
//
//   fifteen operations
//   -9223372036854775808 +11 34 1234 89ABCDEF 00000000DEADBEEF
//   line? <typed line>
//   [<first 7 characters>] +7
//   int? <typed integer>
//   <value> ok|error
//   checks +0
//
// The last line, and the exit status, give the number of the first of the
// checks below that failed, 0 when all passed.
#include "console.h"
#include "console_kernel.h"
#include "facts.h"

namespace {

bool SameText(const char *a, const char *b) {
    return TextCompare(a, b) == 0;
}

uint64_t RotateRight8(uint64_t v) {
    return v >> 8 | v << 56;
}

// Checks of the operations that do not touch the console, by number.
int CheckTexts() {
    if (TextLength("") != 0 || TextLength("hello") != 5)
        return 1;
    char target[6];
    for (char &c : target)
        c = '#';
    TextCopy("abc", target);
    if (target[0] != 'a' || target[1] != 'b' || target[2] != 'c' || target[3] != '\0' ||
        target[4] != '#')
        return 2;
    const char high[] = {static_cast<char>(0x80), '\0'};
    if (TextCompare("abc", "abd") >= 0 || TextCompare("abd", "abc") <= 0 ||
        TextCompare("ab", "abc") >= 0 || TextCompare("", "a") >= 0 || !SameText("abc", "abc") ||
        TextCompare(high, "a") <= 0)
        return 3;
    if (!IsDecimalDigit('0') || !IsDecimalDigit('9') || IsDecimalDigit('/') ||
        IsDecimalDigit(':') || IsDecimalDigit('\0'))
        return 4;
    return 0;
}

int CheckGenerator() {
    // The sequence from the state at load.
    for (int i = 0; i < 3; ++i)
        if (NextRandom() != facts::kFirstRandomValues[i])
            return 5;
    // RandomBelow(1) is 0 and still steps the generator: the next value is
    // the fifth of the sequence, here modulo 1000.
    if (RandomBelow(1) != 0 || RandomBelow(1000) != facts::kFirstRandomValues[4] % 1000)
        return 6;
    // After seeding, the state is the clock's milliseconds, 0 to 999.
    SeedFromClock();
    const uint64_t next = NextRandom();
    for (uint64_t ms = 0; ms < 1000; ++ms)
        if (RotateRight8(ms * 214013u + 2531011u) == next)
            return 0;
    return 7;
}

} // namespace

extern "C" CONSOLE_ENTRY_POINT void FreestandingEntry(void) {
    PutText("fifteen operations");
    PutNewline();
    PutSigned64(-9223372036854775807 - 1);
    PutText(" ");
    PutSigned64(11);
    PutText(" ");
    PutHexSized(0x1234, 1);
    PutText(" ");
    PutHexSized(0x1234, 2);
    PutText(" ");
    PutHex32(0x0123456789ABCDEFu);
    PutText(" ");
    PutHex64(0xDEADBEEFu);
    PutNewline();

    // A line longer than the buffer: its rest is discarded with the input
    // mode set to 0, and the mode must be back afterwards.
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD modeBefore = 0, modeAfter = 0;
    GetConsoleMode(input, &modeBefore);
    PutText("line? ");
    char buffer[8];
    const uint64_t count = GetLine(sizeof buffer, buffer);
    GetConsoleMode(input, &modeAfter);
    PutText("[");
    PutText(buffer);
    PutText("] ");
    PutSigned64(static_cast<int64_t>(count));
    PutNewline();

    PutText("int? ");
    const Signed64Result number = GetSigned64();
    PutSigned64(number.value);
    PutText(number.errorFlag ? " error" : " ok");
    PutNewline();

    int failed = CheckTexts();
    if (failed == 0)
        failed = CheckGenerator();
    if (failed == 0 && (modeBefore == 0 || modeAfter != modeBefore))
        failed = 8;
    PutText("checks ");
    PutSigned64(failed);
    PutNewline();
    ExitProcess(static_cast<UINT>(failed));
}
