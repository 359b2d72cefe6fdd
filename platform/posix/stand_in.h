// State shared by the stand-in's source files.
#ifndef CONSOLE_STAND_IN_H
#define CONSOLE_STAND_IN_H

#include "console_services.h"
#include "line_discipline.h"

namespace console_stand_in {

// What a handle points to: one of the two standard streams.
struct Stream {
    int fd;
    bool isTerminal; // input only: known from the first GetStdHandle on
};

extern Stream inputStream;
extern Stream outputStream;

using console_lines::startMode;

// The input mode as last set.
extern DWORD inputMode;

// Set once the terminal's settings have been changed: puts them back.
// ExitProcess calls it, so that a program that never changes the mode
// does not carry the terminal code.
extern void (*restoreTerminal)();

// Gives the terminal on standard input the settings of a console input
// mode, right before a read in that mode waits on it.
void UseTerminalMode(DWORD mode);

// Waits until `fd` is ready for `events` (poll's flags): a stream that
// was made non-blocking is waited for like any other. False if it cannot
// be waited for.
bool WaitUntilReady(int fd, short events);

} // namespace console_stand_in

#endif
