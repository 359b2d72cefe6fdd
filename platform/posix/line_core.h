// The line being edited, its cursor and the walk through the history, as
// operations on one state: every editing key is an operation here, with no
// terminal and no screen. Each operation reports what it changed, so that
// whoever shows the line draws only that.
//
// The cursor moves by whole characters: a character of several bytes
// (UTF-8) with the combining marks after it is one, and the cursor never
// stops between a character and its marks. Marks with no character before
// them (at the start of the line) are one character together.
#ifndef CONSOLE_LINE_CORE_H
#define CONSOLE_LINE_CORE_H

#include "keys.h"

namespace console_stand_in {

struct LineState {
    unsigned char *text;
    DWORD length;
    DWORD cursor; // a byte offset, at the start of a character
    DWORD maxLength;
    bool overwrite;
    DWORD historyIndex; // the history line shown; HistoryCount() when none
};

// What an operation changed: with `text`, the line from byte `from` on (the
// start of a whole character, marks included), and `appended` when the
// line only grew at its end; without it at most the cursor moved.
struct Change {
    bool text;
    DWORD from;
    bool appended;
};

// An empty line in `storage`, room for `maxLength` bytes (at most
// lineCapacity), the history walk starting after the newest line.
void StartLine(LineState &line, unsigned char *storage, DWORD maxLength);

// A typed byte inserted at the cursor (over the character there in
// overwrite); dropped when the line is full.
Change InsertByte(LineState &line, unsigned char c);

// An editing key applied. Key::Unknown and Key::CursorReport change nothing.
Change ApplyKey(LineState &line, Key key);

// The terminal's own editing characters, as its settings give them (0 for
// one it has none of).
struct EditingCharacters {
    unsigned char erase;
    unsigned char kill;
    unsigned char wordErase;
};

// The key a typed character stands for: Backspace for the erase character
// (and DEL and Ctrl+H), Esc for the kill character (the whole line),
// EraseWord for the word-erase character; Key::Unknown for one that is
// text.
Key CharacterKey(unsigned char c, const EditingCharacters &characters);

// The start of the character after the one that starts at `at`, and of the
// one before `at` (marks count with the character before them).
DWORD NextCharacter(const LineState &line, DWORD at);
DWORD PreviousCharacter(const LineState &line, DWORD at);

} // namespace console_stand_in

#endif
