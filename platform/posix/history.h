// The lines typed into the line editor, oldest first, kept in fixed
// storage: a bounded number in a bounded space, the oldest given up first
// to make room. An empty line is never stored, nor the same line twice in
// a row; a line too long for the storage is not stored at all.
#ifndef CONSOLE_HISTORY_H
#define CONSOLE_HISTORY_H

#include "console_services.h"

namespace console_stand_in {

const DWORD historyLines = 50;
const DWORD historyBytes = 1u << 15;

void HistoryAdd(const unsigned char *line, DWORD length);
DWORD HistoryCount();
const unsigned char *HistoryLine(DWORD index, DWORD *length);
// Forgets every line (for a test that starts afresh).
void HistoryClear();

} // namespace console_stand_in

#endif
