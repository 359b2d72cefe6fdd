// Asking the terminal where its cursor is (ESC [ 6 n), and leaving no
// answer behind: an answer is taken out of the keys read while it is
// waited for, an answer that comes late is read among the keys and
// dropped, and a read that ends waits a bounded time for one still to come
// before it hands the terminal back (with its echo still off), so that none
// reaches the screen or the next program. A terminal that does not answer
// in time is not asked again by the process.
#ifndef CONSOLE_CURSOR_QUESTION_H
#define CONSOLE_CURSOR_QUESTION_H

#include "key_wait.h"

namespace console_stand_in {

// False once the terminal has failed to answer in time.
bool TerminalMayAnswer();

// Asks the terminal, on `output`, where its cursor is and waits up to
// answerWaitMs for the answer. Keys that come before or after it meanwhile
// go to `keys`, in order. True with the cursor's row and column (from 0).
bool AskCursor(int output, KeyReader &keys, DWORD *row, DWORD *column);

// An answer was read among the keys (Key::CursorReport).
void AnswerAmongKeys();

// Waits, at most answerDrainMs from the last question, for the answers
// still to come; keys typed meanwhile go to `keys`.
void AwaitAnswers(KeyReader &keys);

} // namespace console_stand_in

#endif
