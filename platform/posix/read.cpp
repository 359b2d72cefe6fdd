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

WaitingKeys waitingKeys;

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
        // Keys typed while the terminal was the program's were shown by its
        // echo, as its line editing left them; those typed while the editor
        // read were not.
        if (editing)
            waitingKeys.Update(KeysWaiting(), true);
        const int64_t r = editing ? EditLine(inputStream.fd, to, count, found, waitingKeys)
                                  : ReadStream(to, count);
        // Counted while the editor's settings hold: all of them came in
        // then, none shown.
        waitingKeys.Update(editing ? KeysWaiting() : 0, false);
        EndTerminalRead();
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

namespace console_stand_in {

void WaitingKeys::Update(DWORD waiting, bool newShown) {
    DWORD known = 0;
    for (int i = 0; i < runs; ++i)
        known += counts[i];
    if (waiting < known) {
        // Taken by someone else: what is left cannot be told apart.
        runs = 0;
        known = 0;
    }
    if (waiting == known)
        return;
    if (runs > 0 && shown[runs - 1] == newShown) {
        counts[runs - 1] += waiting - known;
    } else if (runs < maxRuns) {
        counts[runs] = waiting - known;
        shown[runs++] = newShown;
    } else {
        counts[runs - 1] += waiting - known; // too many runs: some may show twice
    }
}

void WaitingKeys::TakeOne() {
    if (runs == 0)
        return;
    if (--counts[0] == 0) {
        for (int i = 1; i < runs; ++i) {
            counts[i - 1] = counts[i];
            shown[i - 1] = shown[i];
        }
        --runs;
    }
}

} // namespace console_stand_in

extern "C" BOOL ReadConsoleA(HANDLE console, void *bytes, DWORD count, LPDWORD read, void *) {
    if (console != &inputStream) {
        if (read != nullptr)
            *read = 0;
        return FALSE;
    }
    return lines.ReadConsole(bytes, count, read, inputMode);
}
