// The terminal is taken only while a read waits on it. The settings found
// right before the read are kept and put back exactly once it returns, so
// that whatever the program or a child of it set between reads stays. A
// signal that would end or stop the process while the terminal is taken
// puts it back first; once the process is continued, the mode is applied
// afresh to the settings as they are then.
#include "stand_in.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

using namespace console_stand_in;

namespace {

// Signals whose default action ends the process (the real-time signals
// too), and those whose default action stops it. On Linux SIGIO, SIGPWR
// and SIGSTKFLT end it as well; elsewhere they are ignored or absent.
const int endingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2, SIGPIPE, SIGALRM,   SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#if defined(__linux__)
    SIGIO,   SIGPWR,  SIGSTKFLT,
#endif
};
const int stopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

struct termios foundSettings; // as they were right before the read
DWORD takenMode;
bool takenForEditing;
volatile sig_atomic_t taken; // the terminal carries the read's settings
volatile sig_atomic_t continued;
bool handlersInstalled;

void PutBack() {
    if (taken) {
        taken = 0;
        tcsetattr(inputStream.fd, TCSANOW, &foundSettings);
    }
}

// The settings a read in `mode` waits with, made from `found`. Line input
// is the terminal's canonical mode with Enter ending the line, also on a
// terminal that was raw; the line editor reads key by key, Enter as CR.
// Echo is turned off for a mode without it, never turned on: a program
// that turned it off keeps it off. Processed input gives the signal keys.
struct termios SettingsFor(const struct termios &found, DWORD mode, bool editing) {
    struct termios settings = found;
    if (editing || !(mode & ENABLE_LINE_INPUT)) {
        settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | IEXTEN | ECHO | ECHONL);
        settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR);
        if (!editing)
            settings.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | INPCK | ISTRIP);
        settings.c_cc[VMIN] = 1;
        settings.c_cc[VTIME] = 0;
        if (!editing && (mode & ENABLE_ECHO_INPUT))
            settings.c_lflag |= found.c_lflag & ECHO;
    } else {
        settings.c_lflag |= ICANON;
        settings.c_iflag |= ICRNL;
        settings.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR);
        if (!(mode & ENABLE_ECHO_INPUT))
            settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    }
    if (mode & ENABLE_PROCESSED_INPUT)
        settings.c_lflag |= ISIG;
    else
        settings.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    return settings;
}

bool SameSettings(const struct termios &a, const struct termios &b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Keeps the settings as they are and applies those of the taken mode.
// TCSANOW both ways: whatever was typed ahead stays to be read.
void Take() {
    if (tcgetattr(inputStream.fd, &foundSettings) != 0) {
        takenForEditing = false;
        return;
    }
    if (!(foundSettings.c_lflag & ECHO))
        takenForEditing = false; // echo turned off by the program: a password
    const struct termios settings = SettingsFor(foundSettings, takenMode, takenForEditing);
    if (SameSettings(settings, foundSettings))
        return;
    taken = 1;
    tcsetattr(inputStream.fd, TCSANOW, &settings);
}

void Catch(int sig, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int stop : stopSignals)
        sigaddset(&action.sa_mask, stop); // so that a restore from the background is let through
    sigaction(sig, &action, nullptr);
}

// Puts the terminal back, then lets the signal do what it would have done:
// raised again at its default, it is delivered as the handler returns.
void OnEndingSignal(int sig) {
    const int savedErrno = errno;
    PutBack();
    signal(sig, SIG_DFL);
    raise(sig);
    errno = savedErrno;
}

// Puts the terminal back and stops; once continued, takes it again with
// the settings as they are then.
void OnStopSignal(int sig) {
    const int savedErrno = errno;
    const bool wasTaken = taken != 0;
    PutBack();
    signal(sig, SIG_DFL);
    sigset_t unblock, previous;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    sigprocmask(SIG_UNBLOCK, &unblock, &previous);
    raise(sig);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    Catch(sig, OnStopSignal);
    if (wasTaken) {
        Take();
        continued = 1;
    }
    errno = savedErrno;
}

// Only a signal whose disposition is still the default gets a handler: a
// handler or an ignored disposition of the program's own is left as it
// is. A handler does not outlive exec, so a child starts with the
// defaults.
void CatchIfDefault(int sig, void (*handler)(int)) {
    struct sigaction current;
    if (sigaction(sig, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
        current.sa_handler == SIG_DFL)
        Catch(sig, handler);
}

void CatchSignals() {
    for (int sig : endingSignals)
        CatchIfDefault(sig, OnEndingSignal);
#if defined(SIGRTMIN)
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        CatchIfDefault(sig, OnEndingSignal);
#endif
    for (int sig : stopSignals)
        CatchIfDefault(sig, OnStopSignal);
}

__attribute__((destructor)) void PutBackAtExit() {
    PutBack();
}

bool SameText(const char *a, const char *b) {
    return strcmp(a, b) == 0;
}

} // namespace

namespace console_stand_in {

bool BeginTerminalRead(DWORD mode, bool mayEdit, struct termios *found) {
    if (!handlersInstalled) {
        handlersInstalled = true;
        restoreTerminal = PutBack;
        CatchSignals();
    }
    takenMode = mode & startMode; // the three flags a terminal has settings for
    takenForEditing = mayEdit && (mode & ENABLE_LINE_INPUT) && (mode & ENABLE_ECHO_INPUT);
    continued = 0;
    Take();
    *found = foundSettings;
    return takenForEditing;
}

void EndTerminalRead() {
    PutBack();
}

bool TerminalWasContinued() {
    if (!continued)
        return false;
    continued = 0;
    return true;
}

bool TerminalCanEdit() {
    const char *term = getenv("TERM");
    return term != nullptr && term[0] != '\0' && !SameText(term, "dumb") &&
           !SameText(term, "unknown");
}

} // namespace console_stand_in
