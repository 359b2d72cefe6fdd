// State shared by the stand-in's source files.
#ifndef CONSOLE_STAND_IN_H
#define CONSOLE_STAND_IN_H

#include "console_services.h"
#include "line_discipline.h"

#include <errno.h>
#include <sys/types.h>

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
