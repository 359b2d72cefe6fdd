// A scripted console, linked in place of the seven kernel services. It
// records every call and plays back reads: exact scripted results first,
// then typed lines served the way the console's line input serves them.
#ifndef CONSOLE_DOUBLE_H
#define CONSOLE_DOUBLE_H

#include "console_services.h"
#include "facts.h"

#include <string>
#include <vector>

namespace console_double {

enum class Service {
    GetStdHandle,
    WriteConsoleA,
    ReadConsoleA,
    GetConsoleMode,
    SetConsoleMode,
    GetSystemTime,
    ExitProcess
};

struct Call {
    Service service;
    HANDLE handle;     // the handle passed, or the one returned by GetStdHandle
    std::string bytes; // written, or handed over by a read
    uint64_t count;    // characters asked to write or read; the std handle id
    DWORD mode;        // the mode set or reported
};

// Writes longer than this keep only their first 16 bytes in Call::bytes.
constexpr DWORD kLargestRecordedWrite = 1u << 24;

extern HANDLE const inputHandle;
extern HANDLE const outputHandle;

// The input mode that a console starts with (facts.h): processed input,
// line input and echo.
constexpr DWORD kStartingMode = facts::kStartingMode;
static_assert(kStartingMode == (ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT),
              "the starting mode is the three flags");

// Forgets all calls and input; the mode is back to kStartingMode and the
// clock to 0.
void Reset();

const std::vector<Call> &Calls();
std::vector<Call> CallsOf(Service service);
// The bytes of each write, in order, and all of them joined.
std::vector<std::string> Writes();
std::string Output();

// Text typed at the console; each "\n" is an Enter. In line-input mode a
// read gets the rest of the current line first, else the next line with
// CR LF, cut to the count asked for. With line input off it gets one
// character, and an Enter is a lone CR. When nothing is left a read
// reports 0 characters (end of input).
void Type(const std::string &text);

// One read result given exactly, ahead of typed text: `bytes` (cut to the
// count asked for) and the service's result.
void ScriptRead(const std::string &bytes, bool ok = true);

// What remains of typed text, the rest of a line included.
std::string Unread();

DWORD Mode();
void SetMode(DWORD mode);
void FailGetConsoleMode(bool fail);
void SetClock(const SYSTEMTIME &time);

} // namespace console_double

#endif
