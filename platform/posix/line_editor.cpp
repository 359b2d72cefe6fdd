// One line typed on a terminal that reads key by key, edited as the console
// edits it: keys come in (key_wait.h), the core applies them to the line
// (line_core.h), the screen draws what changed (screen.h). The keys are
// those of docs/console.md, as keys.h reads them; the terminal's own erase,
// kill, word-erase and literal-next characters keep their meaning, and its
// end-of-input character at the start of a line ends the input of that
// read; the signal keys are the terminal's.
//
// Keys typed ahead, before the read took the terminal, are keys like any
// others. Where the terminal's echo showed them, the screen cannot be
// trusted: the line is drawn afresh on the row below (a line of plain
// text that Enter ended, which the echo showed as it is, is taken as it
// stands).
//
// The line starts in the column the library counted in what it wrote,
// unless the terminal says otherwise: once the screen needs the line's
// start (a key that moves the cursor or changes the line before its end,
// a tab, a wide character, a resize), the terminal is asked where its cursor is
// (cursor_question.h), so that output that did not go through the library
// (a child's, the C library's) never misplaces the line. Text typed at the
// end of the line and Enter need no question, so a terminal that never
// answers sees none while a line is simply typed.
#include "line_editor.h"

#include "cursor_question.h"
#include "editor_limits.h"
#include "history.h"
#include "key_wait.h"
#include "line_core.h"
#include "screen.h"
#include "stand_in.h"

#include <signal.h>

namespace console_stand_in {

namespace {

unsigned char lineStorage[lineCapacity];

volatile sig_atomic_t resized;

void OnResize(int) {
    resized = 1;
}

// Everything the editor knows of one line being edited.
struct Editor {
    LineState line;
    Screen screen;
    KeyReader keys;
    DWORD counted; // the column the library counted for the line's start
};

Editor editor;

// The line's start, asked of the terminal where it answers. A cursor that
// waits at the right margin for the next character to wrap is answered in
// the last column by some terminals, one past it by others: a blank
// written after it tells the first kind from a cursor in the last column.
void Place(Editor &e) {
    Screen &s = e.screen;
    Flush(s);
    DWORD row = 0, column = 0;
    if (!TerminalMayAnswer() || !AskCursor(s.output, e.keys, &row, &column)) {
        PlaceAt(s, e.line, e.counted);
        return;
    }
    if (column >= s.width) {
        Put(s, ' '); // to the next row, as the next character goes
        column = 0;
    } else if (column + 1 == s.width && s.width > 1) {
        Put(s, ' ');
        Flush(s);
        DWORD after = 0;
        if (AskCursor(s.output, e.keys, &row, &after) && after < column)
            column = 0;
    }
    PlaceFromCursor(s, e.line, column, e.counted);
}

// The screen brought up to date with the line.
void Show(Editor &e) {
    if (e.keys.belowEcho) {
        e.keys.belowEcho = false;
        DrawBelow(e.screen);
    }
    if (NeedsPlacing(e.screen, e.line))
        Place(e);
    Refresh(e.screen, e.line);
}

void ResizeLine(Editor &e) {
    Screen &s = e.screen;
    const DWORD width = TerminalWidth(s);
    if (!s.echo || width == s.width)
        return;
    if (!s.placed)
        PlaceAt(s, e.line, e.counted);
    Flush(s);
    DWORD row = 0, column = 0;
    const bool answered = TerminalMayAnswer() && AskCursor(s.output, e.keys, &row, &column);
    Resize(s, width, answered, row, column);
}

// Before a wait: a stop or a resize looked at, the screen brought up to
// date. The stop signals wait meanwhile, so that the screen is never left
// half drawn. False when the process cannot be in the foreground again.
bool Settle(void *context) {
    Editor &e = *static_cast<Editor *>(context);
    sigset_t stops, previous;
    sigemptyset(&stops);
    AddStopSignals(&stops);
    sigprocmask(SIG_BLOCK, &stops, &previous);
    bool ok = true;
    if (TerminalWasContinued()) {
        // The shell may have written on the screen meanwhile.
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        ok = WaitForForeground(e.keys.input);
        sigprocmask(SIG_BLOCK, &stops, nullptr);
        DrawBelow(e.screen);
        e.screen.width = TerminalWidth(e.screen);
    }
    if (resized) {
        resized = 0;
        ResizeLine(e);
    }
    Show(e);
    Flush(e.screen);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return ok;
}

// The line handed over: `withEnd` adds its LF (and, on the screen, the
// line break).
int64_t HandOver(Editor &e, unsigned char *to, bool withEnd) {
    Screen &s = e.screen;
    LineState &line = e.line;
    MarkChanged(s, ApplyKey(line, Key::End));
    Show(e);
    // A line that ends at the right margin has its cursor on the next row
    // already; where its start is not known, the cursor is after its last
    // character, and a line break after the margin starts one row only.
    if (s.echo && withEnd &&
        (!s.placed || line.length == 0 || (s.startColumn + s.shownCursor) % s.width != 0))
        Put(s, '\r'), Put(s, '\n');
    Flush(s);
    for (DWORD i = 0; i < line.length; ++i)
        to[i] = line.text[i];
    if (!withEnd) {
        // The rest of the line is typed after this part, which stays.
        if (s.echo && outputStream.isTerminal)
            SetOutputColumn(CursorColumn(s, line, e.counted));
        return line.length;
    }
    if (s.echo) {
        HistoryAdd(line.text, line.length);
        if (outputStream.isTerminal)
            SetOutputColumn(0); // with echo off Enter shows nothing
    }
    to[line.length] = '\n';
    return line.length + 1;
}

bool Is(int c, const struct termios &found, int index) {
    return found.c_cc[index] != _POSIX_VDISABLE && c == found.c_cc[index];
}

// One of the terminal's own editing characters; 0 when it has none.
unsigned char Character(const struct termios &found, int index) {
    return found.c_cc[index] != _POSIX_VDISABLE ? found.c_cc[index] : '\0';
}

// The end of the next line typed ahead: after its LF, or where the
// end-of-input key cut it short.
DWORD AheadLineEnd(const TypedAhead &ahead) {
    DWORD end = ahead.at;
    while (end < ahead.length) {
        const unsigned char c = ahead.bytes[end++];
        if (c == '\n' || c == '\r')
            break;
    }
    return end;
}

// A line of plain text that Enter ended: what the echo showed is the line.
bool PlainLine(const TypedAhead &ahead, DWORD end) {
    if (ahead.bytes[end - 1] != '\n')
        return false;
    for (DWORD i = ahead.at; i + 1 < end; ++i)
        if ((ahead.bytes[i] < 0x20 && ahead.bytes[i] != '\t') || ahead.bytes[i] == 0x7F)
            return false;
    return true;
}

// Keys left when the line ends (after the end-of-input key, or read while
// an answer was waited for) are the next read's, after those typed ahead.
void KeepLeftKeys(Editor &e, TypedAhead &ahead) {
    KeyReader &k = e.keys;
    if (k.ahead != nullptr)
        ahead.at = static_cast<DWORD>(k.ahead - ahead.bytes) + k.aheadAt;
    if (k.queuedAt == k.queuedLength)
        return;
    DWORD kept = 0;
    for (DWORD i = ahead.at; i < ahead.length; ++i)
        ahead.bytes[kept++] = ahead.bytes[i];
    // QueueRoom kept the two within the room.
    for (DWORD i = k.queuedAt; i < k.queuedLength && kept < sizeof ahead.bytes; ++i)
        ahead.bytes[kept++] = k.queued[i];
    ahead.at = 0;
    ahead.length = kept;
    ahead.shown = false;
    ahead.cutShort = false;
}

void Start(Editor &e, int input, int output, bool echo, DWORD count) {
    StartLine(e.line, lineStorage, count - 1);
    StartScreen(e.screen, input, output, echo);
    StartKeys(e.keys, input);
    e.keys.beforeWait = Settle;
    e.keys.context = &e;
    e.counted = outputStream.isTerminal ? OutputColumn() : 0;
    // Output that is not the terminal tells nothing of where the terminal's
    // cursor is: the line starts where the last line break left it.
    if (!outputStream.isTerminal)
        PlaceAt(e.screen, e.line, 0);
}

} // namespace

int64_t EditLine(int input, int output, unsigned char *to, DWORD count, TerminalRead &read) {
    Editor &e = editor;
    Start(e, input, output, read.echo, count);
    TypedAhead &ahead = read.ahead;
    if (ahead.read && ahead.length == 0)
        return 0;               // the end-of-input key at the start of a line
    bool aheadCutShort = false; // the end-of-input key follows the keys typed ahead
    const DWORD lineEnd = AheadLineEnd(ahead);
    if (lineEnd > ahead.at) {
        if (ahead.shown && PlainLine(ahead, lineEnd)) {
            // The echo showed it as it is, and its line break.
            const DWORD length = lineEnd - 1 - ahead.at;
            const DWORD keep = length < e.line.maxLength ? length : e.line.maxLength;
            for (DWORD i = 0; i < keep; ++i)
                to[i] = ahead.bytes[ahead.at + i];
            ahead.at = lineEnd;
            HistoryAdd(to, keep);
            to[keep] = '\n';
            if (outputStream.isTerminal)
                SetOutputColumn(0);
            return keep + 1;
        }
        e.keys.ahead = ahead.bytes + ahead.at;
        e.keys.aheadLength = lineEnd - ahead.at;
        e.keys.aheadAfter = ahead.length - lineEnd;
        ahead.at = lineEnd;
        // The echo ended a line typed ahead with a line break unless the
        // end-of-input key cut it short.
        const unsigned char last = ahead.bytes[lineEnd - 1];
        aheadCutShort = last != '\n' && last != '\r' && ahead.cutShort;
        if (ahead.shown && last == '\n')
            PlaceAt(e.screen, e.line, 0);
        else if (ahead.shown)
            DrawBelow(e.screen);
    } else if (read.restShown > 0) {
        e.keys.echoed = read.restShown;
        e.keys.belowEcho = true;
    }
    struct sigaction onResize = {}, previousOnResize;
    onResize.sa_handler = OnResize;
    sigemptyset(&onResize.sa_mask);
    sigaction(SIGWINCH, &onResize, &previousOnResize);
    resized = 0;
    const struct termios &found = read.found;
    const bool extended = (found.c_lflag & IEXTEN) != 0;
    const EditingCharacters characters = {
        Character(found, VERASE), Character(found, VKILL),
        static_cast<unsigned char>(extended ? Character(found, VWERASE) : 0)};
    bool literal = false;
    int64_t result = -1;
    for (;;) {
        // The end of a line typed ahead that the end-of-input key cut short.
        if (aheadCutShort && e.keys.aheadAt == e.keys.aheadLength && !e.keys.keys.InSequence()) {
            result = HandOver(e, to, false);
            break;
        }
        KeyEvent key;
        if (NextKey(e.keys, &key) == endOfKeys) {
            result = HandOver(e, to, false); // the terminal is gone: the line as it stands
            break;
        }
        Key edit = Key::Unknown;
        if (key.kind == KeyEvent::Special) {
            literal = false;
            if (key.key == Key::CursorReport)
                AnswerAmongKeys();
            else if (e.screen.echo || key.key == Key::Esc)
                edit = key.key; // with echo off a key with no character does nothing
        } else {
            const unsigned char c = key.character;
            if (literal) {
                literal = false;
                MarkChanged(e.screen, InsertByte(e.line, c));
                continue;
            }
            if (c == '\r' || c == '\n') { // Enter; LF through the terminal's line editing
                result = HandOver(e, to, true);
                break;
            }
            if (Is(c, found, VEOF)) {
                result = e.line.length == 0 ? 0 : HandOver(e, to, false);
                break;
            }
            edit = CharacterKey(c, characters);
            if (edit == Key::Unknown && extended && Is(c, found, VLNEXT))
                literal = true;
            else if (edit == Key::Unknown)
                MarkChanged(e.screen, InsertByte(e.line, c));
        }
        MarkChanged(e.screen, ApplyKey(e.line, edit));
    }
    sigaction(SIGWINCH, &previousOnResize, nullptr);
    AwaitAnswers(e.keys);
    KeepLeftKeys(e, ahead);
    return result;
}

} // namespace console_stand_in
