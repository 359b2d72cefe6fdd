// The edited line on the screen: the columns its characters take, its rows
// at the terminal's width, drawing what changed, and drawing it again after
// a resize.
//
// The line is drawn after the prompt, which is never redrawn: the screen
// knows the column the prompt left the cursor in (the line's start), moves
// the cursor only relative to where it is, and wraps the line at the
// terminal's width. A character takes the columns of the Unicode width
// table: a wide one two, a combining mark none, drawn on the character
// before it; a mark with no character before it in the line (at its start,
// after a tab or a control character) is drawn on a blank of its own. A
// wide character that would straddle the right margin starts the next row;
// a tab is drawn as the spaces to the next tab stop or the margin; a
// control character shows as ^X.
//
// Until the line's start is known (placed), text typed at the end of the
// line is drawn as it comes, where the terminal's cursor is: the terminal
// wraps it itself. Anything else (a cursor move, a change before the end, a
// tab, a wide character) needs the start first.
#ifndef CONSOLE_SCREEN_H
#define CONSOLE_SCREEN_H

#include "line_core.h"

namespace console_stand_in {

struct Screen {
    int input;
    int output;
    bool echo;
    DWORD width;
    bool placed;       // startColumn is known
    DWORD startColumn; // where the prompt left the cursor
    DWORD shownLength; // bytes of the line on the screen
    DWORD dirtyFrom;   // the first byte that differs from the screen
    bool onlyAppended; // since the last drawing the line only grew at its end
    DWORD shownCursor; // the cursor's place in columns from the line's start (placed)
    bool startAbove;   // a resize moved the line's start above the screen
    unsigned char out[4096];
    DWORD outUsed;
};

void StartScreen(Screen &s, int input, int output, bool echo);

// The terminal's width now, in columns (80 when it cannot be told).
DWORD TerminalWidth(const Screen &s);

void Put(Screen &s, unsigned char c);
void Flush(Screen &s);

// Notes what an operation of the line changed, to be drawn by Refresh.
void MarkChanged(Screen &s, const Change &change);

// True when drawing what changed needs the line's start.
bool NeedsPlacing(const Screen &s, const LineState &line);

// The line's start taken as `column`: the count of what was written.
void PlaceAt(Screen &s, const LineState &line, DWORD column);

// The line's start found from where the terminal's cursor is after the
// text shown so far: `endColumn`, with 0 for a cursor that has wrapped to
// the next row. Of the starts that put the cursor there, `counted` is
// taken if it is one.
void PlaceFromCursor(Screen &s, const LineState &line, DWORD endColumn, DWORD counted);

// Brings the screen up to date with the line.
void Refresh(Screen &s, const LineState &line);

// The line drawn again from the start of a row of its own, below what the
// screen shows, which stays.
void DrawBelow(Screen &s);

// The terminal is now `width` columns wide. With `answered`, the cursor is
// in `row` and `column` of the screen now: a terminal that rewraps its rows
// (reflows) moved the cursor with its text, one that does not cut its rows
// and kept the cursor on its row; the column tells which. The line is drawn
// again from its start for the new width; where a terminal that reflows
// has moved the line's start above the screen, out of the cursor's reach,
// the line is left as the terminal rewrapped it until it changes or its
// cursor moves; then it is drawn again below.
void Resize(Screen &s, DWORD width, bool answered, DWORD row, DWORD column);

// The column the cursor is in (the line's start guessed from `counted`
// while it is not known).
DWORD CursorColumn(const Screen &s, const LineState &line, DWORD counted);

} // namespace console_stand_in

#endif
