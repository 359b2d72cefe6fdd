// One line edited on a terminal as the console edits it (line_editor.cpp).
#ifndef CONSOLE_LINE_EDITOR_H
#define CONSOLE_LINE_EDITOR_H

#include "terminal_read.h"

namespace console_stand_in {

// One line typed on the terminal `input`, edited as the console edits it
// and drawn on `output` (nothing drawn without `echo`), into `to` (at most
// `count` bytes, count > 1): the line and its LF, a line cut short by the
// end-of-input key without it, 0 for that key at the start of a line, -1
// on a failing read. The terminal is taken with editing settings.
int64_t EditLine(int input, int output, unsigned char *to, DWORD count, TerminalRead &read);

} // namespace console_stand_in

#endif
