/*
 * Backs the kernel services with one set of file-level variables, which a test fills and inspects
 * through the namespace's functions. Code under test calls the extern "C" services; each call adds
 * one entry to a shared log, and a read takes a scripted result if one is queued, else typed text.
 * The state lasts as long as the process and has no lock, so a test calls Reset before it sets up
 * input, and keeps to one thread at a time.
 */
#include "console_double.h"

#include <cstdlib>
#include <deque>

namespace console_double {

HANDLE const inputHandle = reinterpret_cast<HANDLE>(0x1010);
HANDLE const outputHandle = reinterpret_cast<HANDLE>(0x1011);

namespace {

struct Scripted {
    std::string bytes;
    bool ok;
};

std::vector<Call> calls;
std::deque<Scripted> scripted;
std::string typed;
// What line-mode reads have not yet handed over of the current line, its CR LF included; `typed`
// still holds bare "\n".
std::string lineRest;
DWORD mode = kStartingMode;
bool failGetMode;
SYSTEMTIME clock;

void Record(Service service, HANDLE handle, std::string bytes, uint64_t count, DWORD m) {
    calls.push_back(Call{service, handle, std::move(bytes), count, m});
}

// The next piece of console input for a read of `count` characters.
std::string Serve(DWORD count) {
    if (mode & ENABLE_LINE_INPUT) {
        // A new line is taken only once the last is used up, so no read spans two lines. With
        // "abcdef\n" typed, a read of 5 gets "abcde" and leaves "f\r\n" here.
        if (lineRest.empty() && !typed.empty()) {
            const std::size_t end = typed.find('\n');
            if (end == std::string::npos) {
                lineRest = typed;
                typed.clear();
            } else {
                lineRest = typed.substr(0, end) + "\r\n";
                typed.erase(0, end + 1);
            }
        }
        const std::string piece = lineRest.substr(0, count);
        lineRest.erase(0, piece.size());
        return piece;
    }
    std::string &from = lineRest.empty() ? typed : lineRest;
    if (from.empty())
        return "";
    // Only an LF still in `typed` is an Enter. One in lineRest already follows its CR, and
    // translating it would give a second CR.
    std::string piece(1, &from == &typed && from[0] == '\n' ? '\r' : from[0]);
    from.erase(0, 1);
    return piece;
}

} // namespace

void Reset() {
    calls.clear();
    scripted.clear();
    typed.clear();
    lineRest.clear();
    mode = kStartingMode;
    failGetMode = false;
    clock = SYSTEMTIME{};
}

const std::vector<Call> &Calls() {
    return calls;
}

std::vector<Call> CallsOf(Service service) {
    std::vector<Call> found;
    for (const Call &call : calls)
        if (call.service == service)
            found.push_back(call);
    return found;
}

std::vector<std::string> Writes() {
    std::vector<std::string> writes;
    for (const Call &call : calls)
        if (call.service == Service::WriteConsoleA)
            writes.push_back(call.bytes);
    return writes;
}

std::string Output() {
    std::string all;
    for (const std::string &write : Writes())
        all += write;
    return all;
}

void Type(const std::string &text) {
    typed += text;
}

void ScriptRead(const std::string &bytes, bool ok) {
    scripted.push_back(Scripted{bytes, ok});
}

// The rest of a begun line shows its CR LF, later lines a bare "\n"; scripted reads are not
// included.
std::string Unread() {
    return lineRest + typed;
}

DWORD Mode() {
    return mode;
}

void SetMode(DWORD m) {
    mode = m;
}

void FailGetConsoleMode(bool fail) {
    failGetMode = fail;
}

void SetClock(const SYSTEMTIME &time) {
    clock = time;
}

} // namespace console_double

using namespace console_double;

extern "C" HANDLE GetStdHandle(DWORD id) {
    HANDLE h = INVALID_HANDLE_VALUE;
    if (id == STD_INPUT_HANDLE)
        h = inputHandle;
    else if (id == STD_OUTPUT_HANDLE)
        h = outputHandle;
    Record(Service::GetStdHandle, h, "", id, 0);
    return h;
}

extern "C" BOOL WriteConsoleA(HANDLE console, const void *bytes, DWORD count, LPDWORD written,
                              void *) {
    // A write of gigabytes is recorded by its count and first bytes only.
    const DWORD kept = count > kLargestRecordedWrite ? 16 : count;
    Record(Service::WriteConsoleA, console, std::string(static_cast<const char *>(bytes), kept),
           count, 0);
    if (written != nullptr)
        *written = count;
    return console == outputHandle;
}

extern "C" BOOL ReadConsoleA(HANDLE console, void *bytes, DWORD count, LPDWORD read, void *) {
    std::string piece;
    BOOL ok = console == inputHandle;
    if (ok && !scripted.empty()) {
        Scripted next = scripted.front();
        scripted.pop_front();
        // Bytes beyond `count` are dropped, not kept for the next read: "abcde" read with count 2
        // gives "ab" only. A result scripted to fail still hands over its bytes.
        piece = next.bytes.substr(0, count);
        ok = next.ok;
    } else if (ok) {
        piece = Serve(count);
    }
    for (std::size_t i = 0; i < piece.size(); ++i)
        static_cast<char *>(bytes)[i] = piece[i];
    if (read != nullptr)
        *read = static_cast<DWORD>(piece.size());
    // Logs the mode in force during the read, so a test can tell which reads ran with line input
    // off.
    Record(Service::ReadConsoleA, console, piece, count, mode);
    return ok;
}

extern "C" BOOL GetConsoleMode(HANDLE console, LPDWORD m) {
    const bool ok = console == inputHandle && !failGetMode;
    if (ok)
        *m = mode;
    Record(Service::GetConsoleMode, console, "", 0, ok ? mode : 0);
    return ok;
}

extern "C" BOOL SetConsoleMode(HANDLE console, DWORD m) {
    if (console == inputHandle)
        mode = m;
    Record(Service::SetConsoleMode, console, "", 0, m);
    return console == inputHandle;
}

extern "C" void GetSystemTime(LPSYSTEMTIME time) {
    *time = clock;
    Record(Service::GetSystemTime, nullptr, "", 0, 0);
}

extern "C" void ExitProcess(UINT status) {
    Record(Service::ExitProcess, nullptr, "", status, 0);
    // Ends the process without destructors or atexit handlers. Only the low eight bits of the
    // status survive, so 256 exits as 0.
    std::_Exit(static_cast<int>(status & 0xFF));
}
