// What the line editor is built from: the keys it knows and the history of
// lines.
#ifndef CONSOLE_LINE_EDITOR_H
#define CONSOLE_LINE_EDITOR_H

#include "console_services.h"

namespace console_stand_in {

enum class Key {
    Unknown, // a sequence the editor does not know: dropped whole
    Left,
    Right,
    WordLeft,
    WordRight,
    Home,
    End,
    Up,
    Down,
    PageUp,
    PageDown,
    Insert,
    Delete,
    F8,
};

// The key an escape sequence stands for: ESC `intro` (`[` or `O`), then the
// parameter bytes `params` (`length` of them), then `final`.
Key DecodeSequence(unsigned char intro, const unsigned char *params, DWORD length,
                   unsigned char final);

// The lines typed into the editor, oldest first, kept in fixed storage: a
// bounded number, the oldest given up first to make room.
void HistoryAdd(const unsigned char *line, DWORD length);
DWORD HistoryCount();
const unsigned char *HistoryLine(DWORD index, DWORD *length);

} // namespace console_stand_in

#endif
