// Console input modes. On a terminal they become terminal settings: the
// settings found at the first change are saved once, and put back exactly
// when the starting mode returns, when the process ends through
// ExitProcess or exit(), and on a terminating signal.
#include "stand_in.h"

#include <signal.h>
#include <termios.h>

namespace console_stand_in {

DWORD inputMode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;

} // namespace console_stand_in

using namespace console_stand_in;

namespace {

const DWORD allFlags = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
const int terminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

struct termios savedSettings;
bool haveSaved;
volatile sig_atomic_t changed;

void Restore() {
    if (changed) {
        tcsetattr(inputStream.fd, TCSANOW, &savedSettings);
        changed = 0;
    }
}

// Puts the terminal back, then lets the signal do what it would have done.
void OnTerminatingSignal(int sig) {
    Restore();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Only signals that would end the process get the handler; a handler or an
// ignored disposition of the program's own is left as it is.
void CatchTerminatingSignals() {
    for (int sig : terminatingSignals) {
        struct sigaction current;
        if (sigaction(sig, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction action = {};
        action.sa_handler = OnTerminatingSignal;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
    }
}

__attribute__((destructor)) void RestoreAtExit() {
    Restore();
}

} // namespace

namespace console_stand_in {

void ApplyTerminalMode(DWORD mode) {
    if (!haveSaved) {
        if ((mode & allFlags) == allFlags || tcgetattr(inputStream.fd, &savedSettings) != 0)
            return;
        haveSaved = true;
        restoreTerminal = Restore;
        CatchTerminatingSignals();
    }
    if ((mode & allFlags) == allFlags) {
        Restore();
        return;
    }
    struct termios settings = savedSettings;
    if (!(mode & ENABLE_LINE_INPUT)) {
        settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | IEXTEN);
        settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON | BRKINT | INPCK | ISTRIP);
        settings.c_cc[VMIN] = 1;
        settings.c_cc[VTIME] = 0;
    }
    if (!(mode & ENABLE_ECHO_INPUT))
        settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    if (!(mode & ENABLE_PROCESSED_INPUT))
        settings.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    // TCSANOW: whatever was typed ahead stays to be read.
    changed = 1;
    tcsetattr(inputStream.fd, TCSANOW, &settings);
}

} // namespace console_stand_in

extern "C" BOOL GetConsoleMode(HANDLE console, LPDWORD mode) {
    if (console != &inputStream || mode == nullptr)
        return FALSE;
    *mode = inputMode;
    return TRUE;
}

extern "C" BOOL SetConsoleMode(HANDLE console, DWORD mode) {
    if (console != &inputStream)
        return FALSE;
    inputMode = mode;
    if (inputStream.isTerminal)
        ApplyTerminalMode(mode);
    return TRUE;
}
