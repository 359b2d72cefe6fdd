// State shared by the stand-in's source files.
#ifndef CONSOLE_STAND_IN_H
#define CONSOLE_STAND_IN_H

#include "console_services.h"
#include "line_discipline.h"

#include <errno.h>
#include <signal.h>
#include <sys/types.h>
#include <termios.h>

namespace console_stand_in {

// What a handle points to: one of the two standard streams.
struct Stream {
    int fd;
    bool isTerminal; // input: known from the first GetStdHandle on; output: from the first write
};

extern Stream inputStream;
extern Stream outputStream;
extern Stream errorStream; // written to as it is: no column is followed

using console_lines::startMode;

// The input mode as last set.
extern DWORD inputMode;

// Set once the terminal's settings have been changed: puts them back.
// ExitProcess calls it, so that a program that never reads a terminal
// does not carry the terminal code.
extern void (*restoreTerminal)();

// The column at which the last line written to a terminal output ends (0
// after a line break), as far as what was written shows it: where a line
// typed after a prompt starts (write.cpp follows it).
DWORD OutputColumn();
void SetOutputColumn(DWORD column);

// Lines typed ahead, read through the terminal's own line editing before
// a read took the terminal: their bytes, LF included where Enter ended one,
// of which the first `at` have been taken; what is left is taken by the
// reads that follow.
struct TypedAhead {
    unsigned char bytes[4096];
    DWORD length;
    DWORD at;
    bool read;     // read by this read (possibly nothing: end of input)
    bool shown;    // the terminal's echo showed them
    bool cutShort; // a last line with no line break was ended by the end-of-input key
};

// How a read waits on the terminal.
struct TerminalRead {
    // Given: the mode, and whether a line may be edited by the line editor
    // (line input, room for more than one byte, a descriptor it can draw
    // on with a terminal that can move its cursor).
    DWORD mode;
    bool lineRead;
    bool canDraw;
    // Found: the settings as they were, whether the line editor reads the
    // line and draws it, the line typed ahead, and the keys typed after it
    // that the terminal's echo may have shown before the read took it.
    struct termios found;
    bool editing;
    bool echo;
    TypedAhead ahead;
    DWORD restShown;
};

// The terminal is the program's between reads. A read that waits on it
// takes it: first it waits until the process is in the foreground of the
// terminal, as a read of the terminal itself does; then the settings found
// are kept and those the read waits with (made from them) applied;
// EndTerminalRead puts back exactly what was found. False when the read
// cannot wait on the terminal (started in the background with SIGTTIN
// ignored or blocked, or with no one to continue it): the read fails.
// While the terminal is taken, a signal that would end or stop the process
// puts it back first; after a stop the settings are applied afresh, once
// the process is in the foreground again.
bool BeginTerminalRead(TerminalRead *read);
void EndTerminalRead();

// Waits, as a read of the terminal does, until the process is in the
// foreground of its terminal `fd` and the terminal is taken again after a
// stop. False when it cannot be.
bool WaitForForeground(int fd);

// True once after the process was continued while the terminal was taken:
// the screen may have changed under a line being edited.
bool TerminalWasContinued();

// The signals whose default action stops the process.
void AddStopSignals(sigset_t *set);

// True when the terminal named by TERM can move its cursor (not dumb or
// unknown), so that a line can be edited on it.
bool TerminalCanEdit();

// One line typed on the terminal `input`, edited as the console edits it
// and drawn on `output` (nothing drawn without `echo`), into `to` (at most
// `count` bytes, count > 1): the line and its LF, a line cut short by the
// end-of-input key without it, 0 for that key at the start of a line, -1
// on a failing read. The terminal is taken with editing settings.
int64_t EditLine(int input, int output, unsigned char *to, DWORD count, TerminalRead &read);

// Waits until `fd` is ready for `events` (poll's flags): a stream that
// was made non-blocking is waited for like any other. False if it cannot
// be waited for.
bool WaitUntilReady(int fd, short events);

// Repeats `call` (a read or a write on `fd`) while it is interrupted or
// would block, waiting for `events` in the second case: its result, or -1
// with errno set.
template <class Call> ssize_t Retrying(int fd, short events, Call call) {
    for (;;) {
        const ssize_t r = call();
        if (r >= 0)
            return r;
        if (errno == EINTR)
            continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !WaitUntilReady(fd, events))
            return -1;
    }
}

} // namespace console_stand_in

#endif
