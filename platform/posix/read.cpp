// Console input: the shared line discipline over standard input. A
// non-blocking stream is waited for. A terminal is taken only while a read
// waits on it: in line input with echo a line is edited as the console
// edits it (line_editor.cpp); otherwise the terminal reads in the settings
// of the mode, with its own erase keys and, with echo on, its own echo.
#include "stand_in.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace console_stand_in;

namespace {

DWORD readMode = startMode; // the mode of the read about to wait

// Keys left in the terminal by the last edited read: typed while the
// editor read key by key, so not shown by the terminal's echo.
DWORD leftUnshown;

DWORD KeysWaiting() {
    int waiting = 0;
    return ioctl(inputStream.fd, FIONREAD, &waiting) == 0 && waiting > 0
               ? static_cast<DWORD>(waiting)
               : 0;
}

int64_t ReadStream(unsigned char *to, DWORD count) {
    for (;;) {
        const ssize_t r = read(inputStream.fd, to, count);
        if (r >= 0)
            return r;
        if (errno == EINTR)
            continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !WaitUntilReady(inputStream.fd, POLLIN))
            return -1;
    }
}

struct StandardInput {
    static int64_t Read(unsigned char *to, DWORD count) {
        if (!inputStream.isTerminal)
            return ReadStream(to, count);
        struct termios found;
        const bool editing = BeginTerminalRead(readMode, TerminalCanEdit() && count > 1, &found);
        // Keys typed before the read took the terminal were shown by its
        // echo, as its line editing left them.
        const DWORD shownAhead = editing && leftUnshown == 0 ? KeysWaiting() : 0;
        const int64_t r = editing ? EditLine(inputStream.fd, to, count, found, shownAhead)
                                  : ReadStream(to, count);
        EndTerminalRead();
        leftUnshown = editing ? KeysWaiting() : 0;
        // The echo of Enter starts a new line on the screen.
        if (r > 0 && to[r - 1] == '\n' && (readMode & ENABLE_ECHO_INPUT) && (found.c_lflag & ECHO))
            outputColumn = 0;
        return r;
    }

    static bool IsTerminal() {
        return inputStream.isTerminal;
    }

    static void UseMode(DWORD mode) {
        readMode = mode;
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
