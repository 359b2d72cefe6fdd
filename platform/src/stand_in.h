// State shared by the stand-in's source files.
#ifndef CONSOLE_STAND_IN_H
#define CONSOLE_STAND_IN_H

#include "console_services.h"

namespace console_stand_in {

// What a handle points to: one of the two standard streams.
struct Stream {
    int fd;
    bool isTerminal; // input only: known from the first GetStdHandle on
};

extern Stream inputStream;
extern Stream outputStream;

// The input mode as last set; all three flags at start.
extern DWORD inputMode;

// Set once the terminal's settings have been changed: puts them back.
// ExitProcess calls it, so that a program that never changes the mode
// does not carry the terminal code.
extern void (*restoreTerminal)();

// Applies a console input mode to the terminal on standard input.
void ApplyTerminalMode(DWORD mode);

} // namespace console_stand_in

#endif
