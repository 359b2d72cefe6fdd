// State shared by the stand-in's source files.
#ifndef CONSOLE_STAND_IN_H
#define CONSOLE_STAND_IN_H

#include "console_services.h"
#include "line_discipline.h"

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
// after a line break): where a line typed after a prompt starts.
extern DWORD outputColumn;

// The terminal is the program's between reads. A read that waits on it
// takes it: the settings found are kept in *found, and those of `mode`
// (made from them) applied; EndTerminalRead puts back exactly what was
// found. With `mayEdit`, a read in line input with echo, on a terminal
// whose echo is on, gets the settings the line editor reads keys in: true
// when it does.
// While the terminal is taken, a signal that would end or stop the process
// puts it back first; after a stop the mode is applied afresh.
bool BeginTerminalRead(DWORD mode, bool mayEdit, struct termios *found);
void EndTerminalRead();

// True once after the process was continued while the terminal was taken:
// the screen may have changed under a line being edited.
bool TerminalWasContinued();

// True when the terminal named by TERM can move its cursor (not dumb or
// unknown), so that a line can be edited on it.
bool TerminalCanEdit();

// The keys waiting in the terminal, oldest first, in runs: those typed
// while the terminal was the program's, which its echo showed, and those
// typed while the line editor read key by key, which nothing showed yet.
class WaitingKeys {
  public:
    // Brings the runs up to `waiting` keys: the newer ones were typed
    // since the runs were last brought up to date, and were `shown` or not.
    void Update(DWORD waiting, bool shown);
    // The keys at the head that were shown.
    DWORD ShownAtHead() const {
        return runs > 0 && shown[0] ? counts[0] : 0;
    }
    // One key taken from the head.
    void TakeOne();

  private:
    static const int maxRuns = 16;
    DWORD counts[maxRuns] = {};
    bool shown[maxRuns] = {};
    int runs = 0;
};

// One line typed on the terminal `fd`, edited as the console edits it, into
// `to` (at most `count` bytes, count > 1): the line and its LF, a line cut
// short by the end-of-input key without it, 0 for that key at the start of
// a line, -1 on a failing read. The terminal is taken with editing settings.
// A line typed ahead and shown by the terminal's own echo is not shown again.
int64_t EditLine(int fd, unsigned char *to, DWORD count, const struct termios &found,
                 WaitingKeys &waiting);

// Waits until `fd` is ready for `events` (poll's flags): a stream that
// was made non-blocking is waited for like any other. False if it cannot
// be waited for.
bool WaitUntilReady(int fd, short events);

} // namespace console_stand_in

#endif
