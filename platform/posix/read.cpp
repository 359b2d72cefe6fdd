// Console input: the shared line discipline over standard input. A
// non-blocking stream is waited for; a terminal's settings follow the
// input mode only while a read in that mode waits on it.
#include "stand_in.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

using namespace console_stand_in;

namespace {

struct StandardInput {
    static int64_t Read(unsigned char *to, DWORD count) {
        for (;;) {
            const ssize_t r = read(inputStream.fd, to, count);
            if (r >= 0)
                return r;
            if (errno == EINTR)
                continue;
            if ((errno != EAGAIN && errno != EWOULDBLOCK) ||
                !WaitUntilReady(inputStream.fd, POLLIN))
                return -1;
        }
    }

    static bool IsTerminal() {
        return inputStream.isTerminal;
    }

    static void UseMode(DWORD mode) {
        UseTerminalMode(mode);
    }
};

console_lines::LineDiscipline<StandardInput> lines;

} // namespace

extern "C" BOOL ReadConsoleA(HANDLE console, void *bytes, DWORD count, LPDWORD read, void *) {
    if (console != &inputStream) {
        if (read != nullptr)
            *read = 0;
        return FALSE;
    }
    return lines.ReadConsole(bytes, count, read, inputMode);
}
