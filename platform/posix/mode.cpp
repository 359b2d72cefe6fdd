// Console input modes on a terminal. A mode other than the one at start
// becomes terminal settings only when a read in that mode has to wait on
// the terminal. The settings found just before such a change are saved
// then, and put back exactly: when the mode at start is set again, when
// the process ends (ExitProcess, exit, a signal that ends it), and before
// the process stops (Ctrl+Z), after which the mode is applied afresh.
// Whatever the program or a child of it set on the terminal is kept.
#include "stand_in.h"

#include <errno.h>
#include <signal.h>
#include <termios.h>

namespace console_stand_in {

DWORD inputMode = startMode;

} // namespace console_stand_in

using namespace console_stand_in;

namespace {

const int terminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
const int stopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

struct termios savedSettings; // as they were just before the change
DWORD appliedMode;
volatile sig_atomic_t changed; // the terminal carries appliedMode
bool handlersInstalled;

void Restore() {
    if (changed) {
        changed = 0;
        tcsetattr(inputStream.fd, TCSANOW, &savedSettings);
    }
}

// The settings for `mode`, made from the terminal's own.
struct termios SettingsFor(DWORD mode) {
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
    return settings;
}

// Saves the terminal's settings and applies `mode`. TCSANOW both ways:
// whatever was typed ahead stays to be read.
void Change(DWORD mode) {
    if (tcgetattr(inputStream.fd, &savedSettings) != 0)
        return;
    const struct termios settings = SettingsFor(mode);
    appliedMode = mode;
    changed = 1;
    tcsetattr(inputStream.fd, TCSANOW, &settings);
}

void Catch(int sig, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int stop : stopSignals)
        sigaddset(&action.sa_mask, stop); // so that a restore from the background is let through
    sigaction(sig, &action, nullptr);
}

// Puts the terminal back, then lets the signal do what it would have done.
void OnTerminatingSignal(int sig) {
    Restore();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Puts the terminal back and stops; once continued, applies the mode again
// to the settings as they are then.
void OnStopSignal(int sig) {
    const int savedErrno = errno;
    const bool wasChanged = changed != 0;
    Restore();
    signal(sig, SIG_DFL);
    sigset_t unblock, previous;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    sigprocmask(SIG_UNBLOCK, &unblock, &previous);
    raise(sig);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    Catch(sig, OnStopSignal);
    if (wasChanged)
        Change(appliedMode);
    errno = savedErrno;
}

// Only signals that would end or stop the process get a handler; a handler
// or an ignored disposition of the program's own is left as it is. A
// handler does not outlive exec, so a child starts with the defaults.
void CatchSignals() {
    struct sigaction current;
    for (int sig : terminatingSignals)
        if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            Catch(sig, OnTerminatingSignal);
    for (int sig : stopSignals)
        if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            Catch(sig, OnStopSignal);
}

__attribute__((destructor)) void RestoreAtExit() {
    Restore();
}

} // namespace

namespace console_stand_in {

void UseTerminalMode(DWORD mode) {
    mode &= startMode; // the three flags a terminal has settings for
    if (changed && appliedMode == mode)
        return;
    if (mode == startMode) {
        Restore();
        return;
    }
    if (!handlersInstalled) {
        handlersInstalled = true;
        restoreTerminal = Restore;
        CatchSignals();
    }
    if (!changed) {
        Change(mode);
        return;
    }
    // From one changed mode to another: still made from the saved settings.
    const struct termios settings = SettingsFor(mode);
    appliedMode = mode;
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
    // The mode at start gives the terminal back at once; any other waits
    // for a read that needs it.
    if (inputStream.isTerminal && (mode & startMode) == startMode)
        UseTerminalMode(mode);
    return TRUE;
}
