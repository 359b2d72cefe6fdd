// The line editor's limits, timings and tab width, written once: the
// editor, the column count of written text, the tests and the check of the
// documentation (docs/console.md) read them here.
#ifndef CONSOLE_EDITOR_LIMITS_H
#define CONSOLE_EDITOR_LIMITS_H

#include "console_services.h"

namespace console_stand_in {

// The longest line the editor holds, in bytes; keys beyond it are dropped.
const DWORD lineCapacity = 65535;

// The history: at most this many lines, in this many bytes.
const DWORD historyLines = 50;
const DWORD historyBytes = 1u << 15;

// The most keys a read leaves for the next: the rest of those typed ahead
// of it, and those read while the terminal's answer was waited for.
const DWORD keptKeysBytes = 4096;

// The columns between tab stops.
const DWORD tabWidth = 8;

// How long the rest of an escape sequence is waited for: a lone Esc key is
// told from the start of a sequence by nothing following it.
const int sequenceWaitMs = 50;

// How long one wait for a key lasts before a stop or a resize is looked at
// again (one that came as the wait began).
const int keyWaitMs = 1000;

// How long the answer to where the cursor is is waited for while a line is
// edited; a terminal that has not answered by then is not asked again.
const int answerWaitMs = 200;

// How long, counted from the question, a read that ends waits for an answer
// still to come before it hands the terminal back, so that no answer
// reaches the screen or the next program.
const int answerDrainMs = 1000;

} // namespace console_stand_in

#endif
