// A read that waits on the terminal: the settings it takes and puts back,
// the lines typed ahead that it finds, and waiting for the foreground
// (terminal.cpp).
#ifndef CONSOLE_TERMINAL_READ_H
#define CONSOLE_TERMINAL_READ_H

#include "editor_limits.h"
#include "stand_in.h"

#include <signal.h>
#include <termios.h>

namespace console_stand_in {

// Lines typed ahead, read through the terminal's own line editing before
// a read took the terminal: their bytes, LF included where Enter ended one,
// of which the first `at` have been taken; what is left is taken by the
// reads that follow.
struct TypedAhead {
    unsigned char bytes[keptKeysBytes];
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

} // namespace console_stand_in

#endif
