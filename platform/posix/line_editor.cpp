// A typed line edited as the console edits it, on a terminal that reads
// key by key. Printable keys insert at the cursor (Insert toggles
// overwrite); the cursor keys move, Ctrl with them by a word; Home and End;
// Ctrl+Home and Ctrl+End delete to the start and to the end of the line;
// Backspace and Delete; Esc clears the line; Up and Down walk the history,
// Page Up and Page Down go to its oldest and newest line, F8 finds the
// previous line that starts with the text before the cursor. The
// terminal's own erase, kill, word-erase and literal-next characters keep
// their meaning, and its end-of-input character at the start of a line
// ends the input of that read; the signal keys are the terminal's. Every
// other sequence is read whole and dropped (keys.h).
//
// The line is drawn after the prompt, which is never redrawn: the editor
// knows the column the prompt left the cursor in, moves the cursor only
// relative to where it is, and wraps the line at the terminal's width. A
// character takes the columns of the Unicode width table (a wide one two,
// a combining mark none, kept with the character before it); a wide
// character that would straddle the right margin starts the next row, a
// tab is drawn as the spaces to the next tab stop or the margin, and a
// control character shows as ^X. A resize draws the line again from its
// start. Keys are read one byte at a time, so that nothing after the
// line's end is taken from the terminal; the screen is brought up to date
// only when no key waits, so a paste is drawn in large pieces.
//
// Keys typed ahead, before the read took the terminal, are keys like any
// others. Where the terminal's echo showed them, the screen cannot be
// trusted: the line is drawn afresh on the row below (a line of plain
// text that Enter ended, which the echo showed as it is, is taken as it
// stands).
//
// The column the prompt left the cursor in is the one the library counted
// in what it wrote, unless the terminal says otherwise: at the start of a
// read the terminal is asked where its cursor is (ESC [ 6 n), so that
// output that did not go through the library (a child's, the C library's)
// never makes the line start in the wrong place. Its answer wins over the
// count. A terminal that does not answer in time is not asked again.
#include "column.h"
#include "history.h"
#include "keys.h"
#include "stand_in.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

namespace console_stand_in {

namespace {

const DWORD lineCapacity = (1u << 16) - 1;
// How long the rest of an escape sequence is waited for: a lone Esc key
// is told from the start of a sequence by nothing following it.
const int sequenceWaitMs = 50;
// How long a wait for a key lasts before a stop or a resize is looked at
// again (one that came as the wait began).
const int keyWaitMs = 1000;
const int endOfKeys = -1;
const int noKeyInTime = -2;
const DWORD tabWidth = 8;
// How long the answer to where the cursor is is waited for.
const int answerWaitMs = 200;

// Set once the terminal failed to answer where its cursor is in time:
// it is not asked again, so that one that never answers costs one wait.
bool terminalSilent;

unsigned char lineStorage[lineCapacity];

volatile sig_atomic_t resized;

void OnResize(int) {
    resized = 1;
}

// Everything the editor knows of one line being edited.
struct Editor {
    // The line.
    unsigned char *line;
    DWORD length;
    DWORD cursor;
    DWORD maxLength;
    bool overwrite;
    DWORD historyIndex;

    // The terminal and what it shows.
    int input;
    int output;
    bool echo;
    DWORD width;
    DWORD startColumn; // where the prompt left the cursor
    DWORD shownLength; // bytes of the line on the screen
    DWORD dirtyFrom;   // the first byte that differs from the screen
    DWORD shownCursor; // the cursor's place in columns from the line's start
    unsigned char out[4096];
    DWORD outUsed;

    // Keys: those typed ahead first, then the terminal's; known to wait.
    const unsigned char *ahead;
    DWORD aheadLength;
    DWORD aheadAt;
    bool aheadCutShort; // the end-of-input key follows them
    DWORD available;
    KeyDecoder keys;
    // Keys the terminal's echo may have shown before the read took it: the
    // line goes below them when the screen is next brought up to date,
    // unless an Enter among them shows they came after.
    DWORD echoed;
    bool belowEcho;
};

bool IsTail(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The character that starts at `at`: its code point and length.
DWORD CharacterAt(const Editor &e, DWORD at, uint32_t *codePoint) {
    return DecodeCharacter(e.line + at, e.length - at, codePoint);
}

bool IsMark(const Editor &e, DWORD at) {
    uint32_t codePoint = 0;
    CharacterAt(e, at, &codePoint);
    return !IsControl(codePoint) && Columns(codePoint) == 0;
}

// Where a cell `columns` wide goes, from column `position` counted from
// the start of the prompt's row: a wide character that does not fit in
// what is left of its row starts the next one.
DWORD Place(const Editor &e, DWORD position, DWORD columns) {
    return columns == 2 && e.width > 1 && position % e.width == e.width - 1 ? position + 1
                                                                            : position;
}

// The columns a tab at `position` fills: to the next tab stop, never past
// the right margin.
DWORD TabColumns(const Editor &e, DWORD position) {
    const DWORD inRow = position % e.width;
    const DWORD stop = (inRow / tabWidth + 1) * tabWidth;
    return (stop < e.width ? stop : e.width) - inRow;
}

// The columns of the first `count` bytes of the line.
DWORD LineColumns(const Editor &e, DWORD count) {
    DWORD position = e.startColumn;
    for (DWORD i = 0; i < count;) {
        uint32_t codePoint = 0;
        const DWORD size = CharacterAt(e, i, &codePoint);
        if (codePoint == '\t') {
            position += TabColumns(e, position);
        } else if (IsControl(codePoint)) {
            position += 2;
        } else {
            const DWORD columns = Columns(codePoint);
            position = Place(e, position, columns) + columns;
        }
        i += size;
    }
    return position - e.startColumn;
}

void Flush(Editor &e) {
    DWORD done = 0;
    while (done < e.outUsed) {
        const ssize_t r = Retrying(e.output, POLLOUT,
                                   [&] { return write(e.output, e.out + done, e.outUsed - done); });
        if (r <= 0)
            break;
        done += static_cast<DWORD>(r);
    }
    e.outUsed = 0;
}

void Put(Editor &e, unsigned char c) {
    if (e.outUsed == sizeof e.out)
        Flush(e);
    e.out[e.outUsed++] = c;
}

// ESC [ n letter: moves the cursor n places.
void PutMove(Editor &e, DWORD n, unsigned char letter) {
    char digits[10];
    int count = 0;
    do
        digits[count++] = static_cast<char>('0' + n % 10);
    while ((n /= 10) != 0);
    Put(e, 0x1B);
    Put(e, '[');
    while (count > 0)
        Put(e, static_cast<unsigned char>(digits[--count]));
    Put(e, letter);
}

// From one place in the line to another, in columns from its start.
void MoveCursor(Editor &e, DWORD from, DWORD to) {
    const DWORD fromRow = (e.startColumn + from) / e.width;
    const DWORD fromColumn = (e.startColumn + from) % e.width;
    const DWORD toRow = (e.startColumn + to) / e.width, toColumn = (e.startColumn + to) % e.width;
    if (toRow < fromRow)
        PutMove(e, fromRow - toRow, 'A');
    else if (toRow > fromRow)
        PutMove(e, toRow - fromRow, 'B');
    if (toColumn == 0 && fromColumn != 0)
        Put(e, '\r');
    else if (toColumn < fromColumn)
        PutMove(e, fromColumn - toColumn, 'D');
    else if (toColumn > fromColumn)
        PutMove(e, toColumn - fromColumn, 'C');
}

DWORD TerminalWidth(const Editor &e) {
    struct winsize size = {};
    if (ioctl(e.output, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    if (ioctl(e.input, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

// Draws the line from byte `from` (the start of a character), whose place
// is `position` columns after the prompt's row starts.
void Draw(Editor &e, DWORD from, DWORD position) {
    for (DWORD i = from; i < e.length;) {
        uint32_t codePoint = 0;
        const DWORD size = CharacterAt(e, i, &codePoint);
        if (codePoint == '\t') {
            // A tab that reaches the margin, or that follows a full row, is
            // drawn as spaces: a terminal stops a tab in the last column,
            // never on the next row.
            const DWORD columns = TabColumns(e, position);
            const bool afterFullRow = position > 0 && position % e.width == 0;
            if (!afterFullRow && (position + columns) % e.width != 0)
                Put(e, '\t');
            else
                for (DWORD n = columns; n > 0; --n)
                    Put(e, ' ');
            position += columns;
        } else if (IsControl(codePoint)) {
            Put(e, '^');
            Put(e, static_cast<unsigned char>(codePoint ^ 0x40));
            position += 2;
        } else {
            const DWORD columns = Columns(codePoint);
            for (DWORD placed = Place(e, position, columns); position < placed; ++position)
                Put(e, ' ');
            for (DWORD b = 0; b < size; ++b)
                Put(e, e.line[i + b]);
            position += columns;
        }
        i += size;
    }
}

void DrawBelow(Editor &e);

// Brings the screen up to date with the line: what changed is drawn from
// the first changed character on, over what it replaces.
void Refresh(Editor &e) {
    if (!e.echo)
        return;
    if (e.belowEcho) {
        e.belowEcho = false;
        DrawBelow(e);
    }
    DWORD at = e.shownCursor;
    if (e.dirtyFrom < e.shownLength || e.dirtyFrom < e.length) {
        const DWORD from = LineColumns(e, e.dirtyFrom);
        MoveCursor(e, at, from);
        if (e.dirtyFrom < e.shownLength)
            Put(e, 0x1B), Put(e, '['), Put(e, 'J'); // clears the old text to the end of the screen
        Draw(e, e.dirtyFrom, e.startColumn + from);
        at = LineColumns(e, e.length);
        // A line that ends at the right margin: the cursor goes to the next
        // row now, not with the next character.
        if (e.length > e.dirtyFrom && (e.startColumn + at) % e.width == 0)
            Put(e, '\r'), Put(e, '\n');
    }
    const DWORD target = LineColumns(e, e.cursor);
    MoveCursor(e, at, target);
    e.shownLength = e.length;
    e.dirtyFrom = e.length;
    e.shownCursor = target;
}

// The line drawn again from the start of a row of its own, below what the
// screen shows, which stays.
void DrawBelow(Editor &e) {
    if (!e.echo)
        return;
    Put(e, '\r');
    Put(e, '\n');
    e.startColumn = 0;
    e.shownLength = 0;
    e.shownCursor = 0;
    e.dirtyFrom = 0;
}

// After a resize the rows of the line are where the old width put them:
// the cursor goes back to the line's start and the line is drawn again
// with the new width. A prompt the new width cuts short leaves no room:
// the line goes below.
void Resize(Editor &e) {
    const DWORD width = TerminalWidth(e);
    if (!e.echo || width == e.width)
        return;
    const DWORD row = (e.startColumn + e.shownCursor) / e.width;
    if (row > 0)
        PutMove(e, row, 'A');
    Put(e, '\r');
    e.width = width;
    if (e.startColumn >= width) {
        DrawBelow(e);
        return;
    }
    if (e.startColumn > 0)
        PutMove(e, e.startColumn, 'C');
    Put(e, 0x1B), Put(e, '['), Put(e, 'J');
    e.shownLength = 0;
    e.shownCursor = 0;
    e.dirtyFrom = 0;
}

void Changed(Editor &e, DWORD from) {
    while (from > 0 && from < e.length && IsTail(e.line[from]))
        --from; // the whole character is drawn again
    if (from < e.dirtyFrom)
        e.dirtyFrom = from;
}

// Before a wait: a stop or a resize looked at, the screen brought up to
// date. The stop signals wait meanwhile, so that the screen is never left
// half drawn. False when the process cannot be in the foreground again.
bool Settle(Editor &e) {
    sigset_t stops, previous;
    sigemptyset(&stops);
    AddStopSignals(&stops);
    sigprocmask(SIG_BLOCK, &stops, &previous);
    bool ok = true;
    if (TerminalWasContinued()) {
        // The shell may have written on the screen meanwhile.
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        ok = WaitForForeground(e.input);
        sigprocmask(SIG_BLOCK, &stops, nullptr);
        DrawBelow(e);
        e.width = TerminalWidth(e);
    }
    if (resized) {
        resized = 0;
        Resize(e);
    }
    Refresh(e);
    Flush(e);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return ok;
}

// The next byte typed: waits at most `waitMs` (forever when negative) for
// it, brings the screen up to date before waiting. endOfKeys when the
// terminal ends or fails, noKeyInTime when none came.
int ReadByte(Editor &e, int waitMs) {
    if (e.aheadAt < e.aheadLength)
        return e.ahead[e.aheadAt++];
    for (;;) {
        if (e.available == 0) {
            int waiting = 0;
            if (ioctl(e.input, FIONREAD, &waiting) == 0 && waiting > 0)
                e.available = static_cast<DWORD>(waiting);
        }
        if (e.available == 0) {
            if (!Settle(e))
                return endOfKeys;
            struct pollfd keys = {e.input, POLLIN, 0};
            const int r = poll(&keys, 1, waitMs < 0 ? keyWaitMs : waitMs);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                return endOfKeys;
            if (r == 0 && waitMs < 0)
                continue;
            if (r == 0)
                return noKeyInTime;
        }
        unsigned char c = 0;
        const ssize_t r = Retrying(e.input, POLLIN, [&] { return read(e.input, &c, 1); });
        if (r == 1) {
            e.available -= e.available > 0;
            if (e.echoed > 0) {
                --e.echoed;
                // With the terminal's line editing Enter would have ended
                // a line there: these keys came after it was taken.
                if (c == '\r' || c == '\n')
                    e.belowEcho = false;
            }
            return c;
        }
        return endOfKeys;
    }
}

// The next key: a character or a special key; endOfKeys when the terminal
// ends or fails.
int NextKey(Editor &e, KeyEvent *event) {
    for (;;) {
        unsigned char held = 0;
        if (e.keys.TakeHeld(&held)) {
            *event = e.keys.Feed(held);
        } else {
            const int c = ReadByte(e, e.keys.InSequence() ? sequenceWaitMs : -1);
            if (c == endOfKeys && !e.keys.InSequence())
                return endOfKeys;
            *event = c < 0 ? e.keys.TimedOut() : e.keys.Feed(static_cast<unsigned char>(c));
        }
        if (event->kind != KeyEvent::Nothing)
            return 0;
    }
}

void Remove(Editor &e, DWORD from, DWORD to) {
    for (DWORD i = to; i < e.length; ++i)
        e.line[from + i - to] = e.line[i];
    e.length -= to - from;
    Changed(e, from);
}

// The end of the character that starts at `at` (with the combining marks
// that follow it), and the start of the one that ends there.
DWORD NextCharacter(const Editor &e, DWORD at) {
    do
        ++at;
    while (at < e.length && (IsTail(e.line[at]) || IsMark(e, at)));
    return at;
}

DWORD PreviousCharacter(const Editor &e, DWORD at) {
    bool mark = false;
    do {
        --at;
        while (at > 0 && IsTail(e.line[at]))
            --at;
        mark = IsMark(e, at);
    } while (at > 0 && mark);
    return at;
}

void Insert(Editor &e, unsigned char c) {
    if (e.overwrite && e.cursor < e.length && !IsTail(c))
        Remove(e, e.cursor, NextCharacter(e, e.cursor));
    if (e.length == e.maxLength)
        return; // no room: the key is dropped, as a full terminal line drops it
    for (DWORD i = e.length; i > e.cursor; --i)
        e.line[i] = e.line[i - 1];
    e.line[e.cursor] = c;
    ++e.length;
    Changed(e, e.cursor);
    ++e.cursor;
}

void Backspace(Editor &e) {
    if (e.cursor == 0)
        return;
    const DWORD start = PreviousCharacter(e, e.cursor);
    Remove(e, start, e.cursor);
    e.cursor = start;
}

DWORD WordStartBefore(const Editor &e, DWORD at) {
    while (at > 0 && e.line[at - 1] == ' ')
        --at;
    while (at > 0 && e.line[at - 1] != ' ')
        --at;
    return at;
}

DWORD NextWordStart(const Editor &e, DWORD at) {
    while (at < e.length && e.line[at] != ' ')
        ++at;
    while (at < e.length && e.line[at] == ' ')
        ++at;
    return at;
}

void Replace(Editor &e, const unsigned char *text, DWORD count) {
    if (count > e.maxLength)
        count = e.maxLength;
    for (DWORD i = 0; i < count; ++i)
        e.line[i] = text[i];
    e.length = count;
    e.cursor = count;
    Changed(e, 0);
}

void Recall(Editor &e, DWORD index) {
    DWORD count = 0;
    const unsigned char *text = HistoryLine(index, &count);
    e.historyIndex = index;
    Replace(e, text, count);
}

bool StartsWith(const Editor &e, const unsigned char *text, DWORD count, DWORD prefix) {
    if (count < prefix)
        return false;
    for (DWORD i = 0; i < prefix; ++i)
        if (text[i] != e.line[i])
            return false;
    return true;
}

// F8: the previous line of the history (going round once) that starts
// with the text before the cursor; the cursor stays where it is.
void FindPrevious(Editor &e) {
    const DWORD total = HistoryCount();
    for (DWORD step = 1; step <= total; ++step) {
        const DWORD index = (e.historyIndex + total - step) % total;
        DWORD count = 0;
        const unsigned char *text = HistoryLine(index, &count);
        if (StartsWith(e, text, count, e.cursor)) {
            const DWORD keep = e.cursor;
            Recall(e, index);
            e.cursor = keep < e.length ? keep : e.length;
            return;
        }
    }
}

void Apply(Editor &e, Key key) {
    const DWORD total = HistoryCount();
    switch (key) {
    case Key::Left:
        if (e.cursor > 0)
            e.cursor = PreviousCharacter(e, e.cursor);
        break;
    case Key::Right:
        if (e.cursor < e.length)
            e.cursor = NextCharacter(e, e.cursor);
        break;
    case Key::WordLeft:
        e.cursor = WordStartBefore(e, e.cursor);
        break;
    case Key::WordRight:
        e.cursor = NextWordStart(e, e.cursor);
        break;
    case Key::Home:
        e.cursor = 0;
        break;
    case Key::End:
        e.cursor = e.length;
        break;
    case Key::DeleteToStart:
        Remove(e, 0, e.cursor);
        e.cursor = 0;
        break;
    case Key::DeleteToEnd:
        Remove(e, e.cursor, e.length);
        break;
    case Key::Up:
        if (e.historyIndex > 0)
            Recall(e, e.historyIndex - 1);
        break;
    case Key::Down:
        if (e.historyIndex + 1 < total)
            Recall(e, e.historyIndex + 1);
        break;
    case Key::PageUp:
        if (total > 0)
            Recall(e, 0);
        break;
    case Key::PageDown:
        if (total > 0)
            Recall(e, total - 1);
        break;
    case Key::Insert:
        e.overwrite = !e.overwrite;
        break;
    case Key::Delete:
        if (e.cursor < e.length)
            Remove(e, e.cursor, NextCharacter(e, e.cursor));
        break;
    case Key::F8:
        if (total > 0)
            FindPrevious(e);
        break;
    case Key::Esc:
        Remove(e, 0, e.length);
        e.cursor = 0;
        break;
    case Key::Unknown:
        break;
    }
}

// The line handed over: `withEnd` adds its LF (and, on the screen, the
// line break).
int64_t HandOver(Editor &e, unsigned char *to, bool withEnd) {
    e.cursor = e.length;
    Refresh(e);
    // A line that ends at the right margin has its cursor on the next row
    // already.
    if (e.echo && withEnd && (e.length == 0 || (e.startColumn + e.shownCursor) % e.width != 0))
        Put(e, '\r'), Put(e, '\n');
    Flush(e);
    for (DWORD i = 0; i < e.length; ++i)
        to[i] = e.line[i];
    if (!withEnd) {
        // The rest of the line is typed after this part, which stays.
        if (e.echo && outputStream.isTerminal)
            SetOutputColumn((e.startColumn + e.shownCursor) % e.width);
        return e.length;
    }
    if (e.echo) {
        HistoryAdd(e.line, e.length);
        if (outputStream.isTerminal)
            SetOutputColumn(0); // with echo off Enter shows nothing
    }
    to[e.length] = '\n';
    return e.length + 1;
}

bool Is(int c, const struct termios &found, int index) {
    return found.c_cc[index] != _POSIX_VDISABLE && c == found.c_cc[index];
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

int64_t NowMs() {
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The digits at `at` (at least one), as a number; `at` moves past them.
bool Number(const TypedAhead &ahead, DWORD *at, DWORD *value) {
    const DWORD start = *at;
    *value = 0;
    for (; *at < ahead.length && ahead.bytes[*at] >= '0' && ahead.bytes[*at] <= '9'; ++*at)
        if (*value < 100000)
            *value = *value * 10 + (ahead.bytes[*at] - '0');
    return *at > start;
}

// The terminal's answer ESC [ row ; column R among the keys, taken out of
// them: the column, from 0. (Ctrl+F3 sends the same as an answer with row
// 1; typed while the answer is waited for, it is taken for it.)
bool TakeAnswer(TypedAhead &ahead, DWORD *column) {
    for (DWORD i = 0; i + 1 < ahead.length; ++i) {
        if (ahead.bytes[i] != 0x1B || ahead.bytes[i + 1] != '[')
            continue;
        DWORD at = i + 2, row = 0, answered = 0;
        if (!Number(ahead, &at, &row) || at == ahead.length || ahead.bytes[at++] != ';' ||
            !Number(ahead, &at, &answered) || at == ahead.length || ahead.bytes[at++] != 'R' ||
            answered == 0)
            continue;
        for (DWORD j = at; j < ahead.length; ++j)
            ahead.bytes[i + j - at] = ahead.bytes[j];
        ahead.length -= at - i;
        *column = answered - 1;
        return true;
    }
    return false;
}

// Asks the terminal where its cursor is and waits a short while for the
// answer. Keys that come before it or after it meanwhile are kept, in
// order, as keys typed ahead (never shown). True with the cursor's column
// (from 0) when the answer came.
bool AskColumn(Editor &e, TypedAhead &ahead, DWORD *column) {
    Put(e, 0x1B), Put(e, '['), Put(e, '6'), Put(e, 'n');
    Flush(e);
    ahead.at = 0;
    ahead.length = 0;
    ahead.read = false;
    ahead.shown = false;
    ahead.cutShort = false;
    const int64_t deadline = NowMs() + answerWaitMs;
    for (;;) {
        if (TakeAnswer(ahead, column))
            return true;
        const int64_t left = deadline - NowMs();
        if (left <= 0) {
            terminalSilent = true;
            return false;
        }
        if (ahead.length == sizeof ahead.bytes)
            return false; // a paste filled the room: the answer comes after it, as a key
        struct pollfd answer = {e.input, POLLIN, 0};
        const int r = poll(&answer, 1, static_cast<int>(left));
        if (r <= 0) {
            if (r < 0 && errno != EINTR)
                return false;
            continue;
        }
        const ssize_t got =
            read(e.input, ahead.bytes + ahead.length, sizeof ahead.bytes - ahead.length);
        if (got > 0)
            ahead.length += static_cast<DWORD>(got);
        else if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            return false; // the terminal is gone
    }
}

// Where the line starts: in the column the library counted, or in the
// one the terminal answered. A cursor waiting at the right margin for the
// next character to wrap is answered as in the last column: the count
// knows when it waits so; where it does not, the line goes below.
void PlaceLine(Editor &e, bool answered, DWORD column) {
    const DWORD counted = outputStream.isTerminal ? OutputColumn() : 0;
    const DWORD last = e.width - 1;
    if (!answered || (column >= last && counted > 0 && counted % e.width == 0))
        e.startColumn = counted % e.width;
    else if (column >= last && counted != last)
        DrawBelow(e);
    else
        e.startColumn = column;
}

void Start(Editor &e, int input, int output, bool echo, DWORD count) {
    e.line = lineStorage;
    e.length = 0;
    e.cursor = 0;
    e.maxLength = count - 1 < lineCapacity ? count - 1 : lineCapacity;
    e.overwrite = false;
    e.historyIndex = HistoryCount();
    e.input = input;
    e.output = output;
    e.echo = echo;
    e.width = TerminalWidth(e);
    e.startColumn = 0;
    e.shownLength = 0;
    e.dirtyFrom = 0;
    e.shownCursor = 0;
    e.outUsed = 0;
    e.ahead = nullptr;
    e.aheadLength = 0;
    e.aheadAt = 0;
    e.aheadCutShort = false;
    e.available = 0;
    e.keys = KeyDecoder();
    e.echoed = 0;
    e.belowEcho = false;
}

Editor editor;

} // namespace

int64_t EditLine(int input, int output, unsigned char *to, DWORD count, TerminalRead &read) {
    Editor &e = editor;
    Start(e, input, output, read.echo, count);
    TypedAhead &ahead = read.ahead;
    if (ahead.read && ahead.length == 0)
        return 0; // the end-of-input key at the start of a line
    // Where keys typed ahead were shown by the echo, the line's place
    // follows from them (below).
    DWORD column = 0;
    const bool answered = e.echo && !terminalSilent && ahead.at == ahead.length &&
                          read.restShown == 0 && AskColumn(e, ahead, &column);
    PlaceLine(e, answered, column);
    const DWORD lineEnd = AheadLineEnd(ahead);
    if (lineEnd > ahead.at) {
        if (ahead.shown && PlainLine(ahead, lineEnd)) {
            // The echo showed it as it is, and its line break.
            const DWORD length = lineEnd - 1 - ahead.at;
            const DWORD keep = length < e.maxLength ? length : e.maxLength;
            for (DWORD i = 0; i < keep; ++i)
                to[i] = ahead.bytes[ahead.at + i];
            ahead.at = lineEnd;
            HistoryAdd(to, keep);
            to[keep] = '\n';
            if (outputStream.isTerminal)
                SetOutputColumn(0);
            return keep + 1;
        }
        e.ahead = ahead.bytes + ahead.at;
        e.aheadLength = lineEnd - ahead.at;
        ahead.at = lineEnd;
        // The echo ended a line typed ahead with a line break unless the
        // end-of-input key cut it short.
        const unsigned char last = ahead.bytes[lineEnd - 1];
        e.aheadCutShort = last != '\n' && last != '\r' && ahead.cutShort;
        if (ahead.shown && last == '\n')
            e.startColumn = 0;
        else if (ahead.shown)
            DrawBelow(e);
    } else if (read.restShown > 0) {
        e.echoed = read.restShown;
        e.belowEcho = true;
    }
    struct sigaction onResize = {}, previousOnResize;
    onResize.sa_handler = OnResize;
    sigemptyset(&onResize.sa_mask);
    sigaction(SIGWINCH, &onResize, &previousOnResize);
    resized = 0;
    const struct termios &found = read.found;
    const bool extended = (found.c_lflag & IEXTEN) != 0;
    bool literal = false;
    int64_t result = -1;
    for (;;) {
        // The end of a line typed ahead that the end-of-input key cut short.
        if (e.aheadCutShort && e.aheadAt == e.aheadLength && !e.keys.InSequence()) {
            result = HandOver(e, to, false);
            break;
        }
        KeyEvent key;
        if (NextKey(e, &key) == endOfKeys) {
            result = HandOver(e, to, false); // the terminal is gone: the line as it stands
            break;
        }
        if (key.kind == KeyEvent::Special) {
            literal = false;
            if (e.echo || key.key == Key::Esc)
                Apply(e, key.key);
            continue;
        }
        const unsigned char c = key.character;
        if (literal) {
            literal = false;
            Insert(e, c);
        } else if (c == '\r' || c == '\n') { // Enter; LF through the terminal's line editing
            result = HandOver(e, to, true);
            break;
        } else if (Is(c, found, VEOF)) {
            if (e.length == 0) {
                result = 0;
                break;
            }
            result = HandOver(e, to, false);
            break;
        } else if (Is(c, found, VERASE) || c == 0x7F || c == '\b') {
            Backspace(e);
        } else if (Is(c, found, VKILL)) {
            Apply(e, Key::Esc);
        } else if (extended && Is(c, found, VWERASE)) {
            const DWORD start = WordStartBefore(e, e.cursor);
            Remove(e, start, e.cursor);
            e.cursor = start;
        } else if (extended && Is(c, found, VLNEXT)) {
            literal = true;
        } else {
            Insert(e, c);
        }
    }
    sigaction(SIGWINCH, &previousOnResize, nullptr);
    // Keys typed after the end-of-input key are the next read's.
    if (e.ahead != nullptr)
        ahead.at = static_cast<DWORD>(e.ahead - ahead.bytes) + e.aheadAt;
    return result;
}

int64_t ReadCharacters(int input, unsigned char *to, DWORD count) {
    Editor &e = editor;
    Start(e, input, input, false, 2);
    DWORD n = 0;
    while (n < count) {
        unsigned char held = 0;
        KeyEvent key;
        if (e.keys.TakeHeld(&held)) {
            key = e.keys.Feed(held);
        } else {
            // The first key is waited for; the rest are taken while they
            // are there.
            const int wait = e.keys.InSequence() ? sequenceWaitMs : n == 0 ? -1 : 0;
            const int c = ReadByte(e, wait);
            if (c == endOfKeys && !e.keys.InSequence())
                return n > 0 ? n : 0;
            if (c == noKeyInTime && !e.keys.InSequence())
                break;
            key = c < 0 ? e.keys.TimedOut() : e.keys.Feed(static_cast<unsigned char>(c));
        }
        if (key.kind == KeyEvent::Character)
            to[n++] = key.character;
        else if (key.kind == KeyEvent::Special && key.key == Key::Esc)
            to[n++] = 0x1B;
    }
    return n;
}

} // namespace console_stand_in
