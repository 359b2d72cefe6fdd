// Console input: the shared line discipline over standard input. A
// non-blocking stream is waited for; a terminal's settings follow the
// input mode only while a read in that mode waits on it.
#include "stand_in.h"

#include "line_discipline.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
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

    static const unsigned char *FindLF(const unsigned char *from, DWORD count) {
        return static_cast<const unsigned char *>(memchr(from, '\n', count));
    }

    static void Copy(unsigned char *to, const unsigned char *from, DWORD count) {
        memcpy(to, from, count);
    }
};

console_lines::LineDiscipline<StandardInput> lines;

// Every read that is not a whole buffered line: kept out of line, so that
// ReadConsoleA's usual case makes no room for it.
__attribute__((noinline)) BOOL ReadAny(HANDLE console, void *bytes, DWORD count, LPDWORD read) {
    if (read != nullptr)
        *read = 0;
    if (console != &inputStream)
        return FALSE;
    if (count == 0)
        return TRUE;
    const int64_t r = lines.Read(static_cast<unsigned char *>(bytes), count, inputMode);
    if (r < 0)
        return FALSE;
    if (read != nullptr)
        *read = static_cast<DWORD>(r);
    return TRUE;
}

} // namespace

extern "C" BOOL ReadConsoleA(HANDLE console, void *bytes, DWORD count, LPDWORD read, void *) {
    if (console == &inputStream && read != nullptr) {
        const int64_t n =
            lines.ReadBufferedLine(static_cast<unsigned char *>(bytes), count, inputMode);
        if (n > 0) {
            *read = static_cast<DWORD>(n);
            return TRUE;
        }
    }
    return ReadAny(console, bytes, count, read);
}
