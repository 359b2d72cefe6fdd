// The lines typed into the line editor, oldest first, kept in fixed
// storage: a bounded number in a bounded space, the oldest given up first
// to make room. An empty line is never stored, nor the same line twice in
// a row; a line too long for the storage is not stored at all. The limits
// are in editor_limits.h.
#ifndef CONSOLE_HISTORY_H
#define CONSOLE_HISTORY_H

#include "editor_limits.h"

namespace console_stand_in {

void HistoryAdd(const unsigned char *line, DWORD length);
DWORD HistoryCount();
const unsigned char *HistoryLine(DWORD index, DWORD *length);
// Forgets every line (for a test that starts afresh).
void HistoryClear();

} // namespace console_stand_in

#endif
