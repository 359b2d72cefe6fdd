// The terminal is taken only while a read waits on it. The settings found
// right before the read are kept and put back exactly once it returns, so
// that whatever the program or a child of it set between reads stays. A
// signal that would end or stop the process while the terminal is taken
// puts it back first; once the process is continued, the mode is applied
// afresh to the settings as they are then, once the process is in the
// foreground of its terminal again. The signal dispositions are looked at
// at every read, so that whatever the program did to them between reads
// holds.
#include "terminal_read.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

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
const TerminalRead *takenBy;  // the read that took the terminal: its mode
volatile sig_atomic_t taken;  // the terminal carries the read's settings
volatile sig_atomic_t retake; // stopped while taken, continued in the background
volatile sig_atomic_t continued;
volatile sig_atomic_t stops; // how many times the process was stopped and continued
bool takenRaw;               // the read's settings are not the terminal's line editing
bool pushed;                 // keys left when the line editing came back: one line of them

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

bool InForeground(int fd) {
    const pid_t group = tcgetpgrp(fd);
    return group < 0 || group == getpgrp(); // no group: not the process's controlling terminal
}

// Applies the settings of the taken mode to those found.
// TCSANOW both ways: whatever was typed ahead stays to be read.
void Apply() {
    const struct termios settings =
        SettingsFor(foundSettings, takenBy->mode & startMode, takenBy->editing);
    takenRaw = !(settings.c_lflag & ICANON);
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
    AddStopSignals(&action.sa_mask); // so that a restore from the background is let through
    sigaction(sig, &action, nullptr);
}

void OnStopSignal(int sig, siginfo_t *info, void *);

// A stop signal's handler is told who sent the signal.
void CatchStop(int sig) {
    struct sigaction action = {};
    action.sa_sigaction = OnStopSignal;
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    AddStopSignals(&action.sa_mask);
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

// Set while WaitForForeground stops the process with SIGTTIN.
volatile sig_atomic_t waitingForForeground;

// SIGTTIN and SIGTTOU from the terminal (or from WaitForForeground) stop a
// process of the background only. Such a signal may be handled after the
// shell has brought the process to the foreground (fg), and would then
// stop it there; one that somebody sent stops it wherever it is.
bool StaleBackgroundStop(int sig, const siginfo_t *info) {
    return (sig == SIGTTIN || sig == SIGTTOU) &&
           (info->si_code == SI_KERNEL || waitingForForeground) && InForeground(inputStream.fd);
}

struct sigaction programOnContinue;
volatile sig_atomic_t continuedBySignal;

// Notes that the process was continued, and runs the program's own
// handler of SIGCONT, if it has one.
void OnContinue(int sig) {
    continuedBySignal = 1;
    if (!(programOnContinue.sa_flags & SA_SIGINFO) && programOnContinue.sa_handler != SIG_DFL &&
        programOnContinue.sa_handler != SIG_IGN)
        programOnContinue.sa_handler(sig);
}

// Puts the terminal back and stops; once continued, takes it again with
// the settings as they are then, if the process is in the foreground (in
// the background the read takes it once it is brought to the foreground).
void OnStopSignal(int sig, siginfo_t *info, void *) {
    const int savedErrno = errno;
    const bool wasTaken = taken != 0 || retake != 0;
    PutBack();
    signal(sig, SIG_DFL);
    sigset_t unblock, previous;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    // SIGCONT tells a stop that happened from one the system discarded
    // (in a process group no shell watches).
    struct sigaction onContinue = {};
    onContinue.sa_handler = OnContinue;
    sigemptyset(&onContinue.sa_mask);
    sigaction(SIGCONT, &onContinue, &programOnContinue);
    continuedBySignal = 0;
    sigprocmask(SIG_UNBLOCK, &unblock, &previous);
    if (!StaleBackgroundStop(sig, info))
        raise(sig);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    sigaction(SIGCONT, &programOnContinue, nullptr);
    CatchStop(sig);
    if (continuedBySignal)
        ++stops;
    if (wasTaken) {
        retake = 1;
        if (InForeground(inputStream.fd) && tcgetattr(inputStream.fd, &foundSettings) == 0) {
            retake = 0;
            Apply();
        }
        continued = 1;
    }
    errno = savedErrno;
}

// Only a signal whose disposition is still the default gets a handler: a
// handler or an ignored disposition of the program's own is left as it
// is. A handler does not outlive exec, so a child starts with the
// defaults.
bool AtDefault(int sig) {
    struct sigaction current;
    return sigaction(sig, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
           current.sa_handler == SIG_DFL;
}

void CatchSignals() {
    for (int sig : endingSignals)
        if (AtDefault(sig))
            Catch(sig, OnEndingSignal);
#if defined(SIGRTMIN)
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        if (AtDefault(sig))
            Catch(sig, OnEndingSignal);
#endif
    for (int sig : stopSignals)
        if (AtDefault(sig))
            CatchStop(sig);
}

__attribute__((destructor)) void PutBackAtExit() {
    PutBack();
}

bool SameText(const char *a, const char *b) {
    return strcmp(a, b) == 0;
}

} // namespace

namespace console_stand_in {

void AddStopSignals(sigset_t *set) {
    for (int sig : stopSignals)
        sigaddset(set, sig);
}

bool WaitForForeground(int fd) {
    while (!InForeground(fd)) {
        // As a read of the terminal from the background: SIGTTIN stops the
        // process, unless it is ignored or blocked; then the read fails.
        struct sigaction current;
        sigset_t blocked;
        sigprocmask(SIG_BLOCK, nullptr, &blocked);
        if (sigaction(SIGTTIN, nullptr, &current) != 0 || current.sa_handler == SIG_IGN ||
            sigismember(&blocked, SIGTTIN)) {
            errno = EIO;
            return false;
        }
        const sig_atomic_t before = stops;
        waitingForForeground = 1;
        kill(0, SIGTTIN);
        waitingForForeground = 0;
        if (stops == before && !InForeground(fd)) {
            // Not stopped: a group no shell watches, or a handler of the
            // program's own.
            errno = EIO;
            return false;
        }
    }
    if (retake && tcgetattr(fd, &foundSettings) == 0) {
        retake = 0;
        Apply();
    }
    return true;
}

bool BeginTerminalRead(TerminalRead *read) {
    restoreTerminal = PutBack;
    CatchSignals();
    continued = 0;
    retake = 0;
    read->editing = false;
    read->echo = false;
    read->restShown = 0;
    // The settings are taken only in the foreground: in the background
    // they are the shell's.
    if (!WaitForForeground(inputStream.fd))
        return false;
    if (tcgetattr(inputStream.fd, &foundSettings) != 0)
        return true; // not a terminal after all: read as a stream
    read->found = foundSettings;
    const bool echo = (read->mode & ENABLE_ECHO_INPUT) && (foundSettings.c_lflag & ECHO);
    // The editor draws only where the cursor can be moved; a line read
    // without echo it edits anywhere, so that no key's sequence gets in.
    read->editing = read->lineRead && (read->mode & ENABLE_LINE_INPUT) && (!echo || read->canDraw);
    read->echo = read->editing && echo;
    takenBy = read; // of its mode, the three flags a terminal has settings for
    TypedAhead &ahead = read->ahead;
    if (ahead.at == ahead.length && read->editing && (foundSettings.c_lflag & ICANON)) {
        // A whole line typed ahead went through the terminal's own line
        // editing: read it as it stands, before the settings change. The
        // terminal makes one line of everything that waited when it was
        // last switched to its line editing, so more than a line may come.
        ahead.length = 0;
        ahead.at = 0;
        ahead.read = false;
        // A whole line is there when the terminal is ready for reading.
        struct pollfd line = {inputStream.fd, POLLIN, 0};
        if (poll(&line, 1, 0) == 1 && (line.revents & POLLIN)) {
            const ssize_t r = Retrying(inputStream.fd, POLLIN, [&] {
                return ::read(inputStream.fd, ahead.bytes, sizeof ahead.bytes);
            });
            if (r >= 0) {
                // Keys left by the last read, made a line when the terminal's
                // line editing came back: no echo showed them, and the line
                // goes on.
                ahead.length = static_cast<DWORD>(r);
                ahead.read = true;
                ahead.shown = !pushed && (foundSettings.c_lflag & ECHO) != 0;
                ahead.cutShort = !pushed;
            }
        }
    }
    pushed = false;
    Apply();
    if (read->editing && (foundSettings.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO)) {
        // The start of a line typed ahead, shown by the terminal's echo.
        int waiting = 0;
        read->restShown = ioctl(inputStream.fd, FIONREAD, &waiting) == 0 && waiting > 0
                              ? static_cast<DWORD>(waiting)
                              : 0;
    }
    return true;
}

void EndTerminalRead() {
    int waiting = 0;
    pushed = taken && takenRaw && (foundSettings.c_lflag & ICANON) &&
             ioctl(inputStream.fd, FIONREAD, &waiting) == 0 && waiting > 0;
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
