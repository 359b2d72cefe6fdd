// A typed line edited as the console edits it, on a terminal that reads
// key by key. Printable keys insert at the cursor (Insert toggles
// overwrite); the cursor keys move, Ctrl with them by a word; Home and End;
// Backspace and Delete; Esc clears the line; Up and Down walk the history,
// Page Up and Page Down go to its oldest and newest line, F8 finds the
// previous line that starts with the text before the cursor. The
// terminal's own erase, kill, word-erase and literal-next characters keep
// their meaning, and its end-of-input character at the start of a line
// ends the input of that read; the signal keys are the terminal's.
//
// The line is drawn after the prompt, which is never redrawn: the editor
// knows the column the prompt left the cursor in, moves the cursor only
// relative to where it is, and wraps the line at the terminal's width. A
// UTF-8 character moves and is erased as one; a control character shows
// as ^X. Keys are read one byte at a time, so that nothing after the line's
// end is taken from the terminal; the screen is brought up to date only
// when no key waits, so a paste is drawn in large pieces.
#include "line_editor.h"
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
const int endOfKeys = -1;
const int noKeyInTime = -2;

// The line.
unsigned char line[lineCapacity];
DWORD length;
DWORD cursor;
DWORD maxLength;
bool overwrite;
DWORD historyIndex;

// The terminal and what it shows.
int terminal;
DWORD width;
DWORD startColumn; // where the prompt left the cursor
DWORD shownLength; // bytes of the line on the screen
DWORD dirtyFrom;   // the first byte that differs from the screen
DWORD shownCursor; // the cursor's place in columns from the line's start
unsigned char out[4096];
DWORD outUsed;

// Keys waiting in the terminal, as far as known, and one taken back.
WaitingKeys *waitingKeys;
DWORD available;
int takenBack = -1;

bool IsTail(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

// The columns of the first `count` bytes of the line. A tab goes to the
// next tab stop of its row, never past the row's last column.
DWORD Columns(DWORD count) {
    DWORD columns = 0;
    for (DWORD i = 0; i < count; ++i) {
        if (line[i] == '\t') {
            const DWORD inRow = (startColumn + columns) % width;
            const DWORD stop = (inRow / 8 + 1) * 8;
            columns += (stop < width ? stop : width - 1) - inRow;
        } else {
            columns += IsTail(line[i]) ? 0u : IsControl(line[i]) ? 2u : 1u;
        }
    }
    return columns;
}

void Flush() {
    DWORD done = 0;
    while (done < outUsed) {
        const ssize_t r = write(terminal, out + done, outUsed - done);
        if (r > 0)
            done += static_cast<DWORD>(r);
        else if (r < 0 && errno == EINTR)
            continue;
        else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
                 WaitUntilReady(terminal, POLLOUT))
            continue;
        else
            break;
    }
    outUsed = 0;
}

void Put(unsigned char c) {
    if (outUsed == sizeof out)
        Flush();
    out[outUsed++] = c;
}

// ESC [ n letter: moves the cursor n places.
void PutMove(DWORD n, unsigned char letter) {
    char digits[10];
    int count = 0;
    do
        digits[count++] = static_cast<char>('0' + n % 10);
    while ((n /= 10) != 0);
    Put(0x1B);
    Put('[');
    while (count > 0)
        Put(static_cast<unsigned char>(digits[--count]));
    Put(letter);
}

// From one place in the line to another, in columns from its start.
void MoveCursor(DWORD from, DWORD to) {
    const DWORD fromRow = (startColumn + from) / width, fromColumn = (startColumn + from) % width;
    const DWORD toRow = (startColumn + to) / width, toColumn = (startColumn + to) % width;
    if (toRow < fromRow)
        PutMove(fromRow - toRow, 'A');
    else if (toRow > fromRow)
        PutMove(toRow - fromRow, 'B');
    if (toColumn == 0 && fromColumn != 0)
        Put('\r');
    else if (toColumn < fromColumn)
        PutMove(fromColumn - toColumn, 'D');
    else if (toColumn > fromColumn)
        PutMove(toColumn - fromColumn, 'C');
}

DWORD TerminalWidth() {
    struct winsize size = {};
    if (ioctl(terminal, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

// Brings the screen up to date with the line: what changed is drawn from
// the first changed byte on, over what it replaces.
void Refresh() {
    width = TerminalWidth();
    DWORD at = shownCursor;
    if (dirtyFrom < shownLength || dirtyFrom < length) {
        const DWORD from = Columns(dirtyFrom);
        MoveCursor(at, from);
        if (dirtyFrom < shownLength)
            Put(0x1B), Put('['), Put('J'); // clears the old text to the end of the screen
        for (DWORD i = dirtyFrom; i < length; ++i) {
            if (IsControl(line[i]) && line[i] != '\t') {
                Put('^');
                Put(line[i] ^ 0x40);
            } else {
                Put(line[i]);
            }
        }
        at = Columns(length);
        // A line that ends at the right margin: the cursor goes to the next
        // row now, not with the next character.
        if (length > dirtyFrom && (startColumn + at) % width == 0)
            Put('\r'), Put('\n');
    }
    const DWORD target = Columns(cursor);
    MoveCursor(at, target);
    shownLength = length;
    dirtyFrom = length;
    shownCursor = target;
}

// After the process was stopped and continued, the shell may have written
// on the screen: the line is drawn again on a row of its own, below what
// is there, which stays.
void DrawAgain() {
    Put('\r');
    Put('\n');
    startColumn = 0;
    shownLength = 0;
    shownCursor = 0;
    dirtyFrom = 0;
}

void Changed(DWORD from) {
    if (from < dirtyFrom)
        dirtyFrom = from;
}

// The next byte typed: waits at most `waitMs` (forever when negative) for
// it, brings the screen up to date before waiting. endOfKeys when the
// terminal ends or fails, noKeyInTime when none came.
int ReadByte(int waitMs) {
    if (takenBack >= 0) {
        const int c = takenBack;
        takenBack = -1;
        return c;
    }
    for (;;) {
        if (available == 0) {
            int waiting = 0;
            if (ioctl(terminal, FIONREAD, &waiting) == 0 && waiting > 0)
                available = static_cast<DWORD>(waiting);
        }
        if (available == 0) {
            // The stop signals wait while the screen is brought up to date
            // and are let through only by the wait itself, so that a
            // continue is always seen before the next wait.
            sigset_t stops, previous;
            sigemptyset(&stops);
            sigaddset(&stops, SIGTSTP);
            sigaddset(&stops, SIGTTIN);
            sigaddset(&stops, SIGTTOU);
            sigprocmask(SIG_BLOCK, &stops, &previous);
            if (TerminalWasContinued())
                DrawAgain();
            Refresh();
            Flush();
            struct pollfd keys = {terminal, POLLIN, 0};
            struct timespec wait = {waitMs / 1000, (waitMs % 1000) * 1000000L};
            const int r = ppoll(&keys, 1, waitMs < 0 ? nullptr : &wait, &previous);
            sigprocmask(SIG_SETMASK, &previous, nullptr);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                return endOfKeys;
            if (r == 0)
                return noKeyInTime;
        }
        unsigned char c = 0;
        const ssize_t r = read(terminal, &c, 1);
        if (r == 1) {
            available -= available > 0;
            waitingKeys->TakeOne();
            return c;
        }
        available = 0;
        if (r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        return endOfKeys;
    }
}

void Remove(DWORD from, DWORD to) {
    for (DWORD i = to; i < length; ++i)
        line[from + i - to] = line[i];
    length -= to - from;
    Changed(from);
}

// The end of the character that starts at `at`, and the start of the one
// that ends there.
DWORD NextCharacter(DWORD at) {
    do
        ++at;
    while (at < length && IsTail(line[at]));
    return at;
}

DWORD PreviousCharacter(DWORD at) {
    do
        --at;
    while (at > 0 && IsTail(line[at]));
    return at;
}

void Insert(unsigned char c) {
    if (overwrite && cursor < length && !IsTail(c))
        Remove(cursor, NextCharacter(cursor));
    if (length == maxLength)
        return; // no room: the key is dropped, as a full terminal line drops it
    for (DWORD i = length; i > cursor; --i)
        line[i] = line[i - 1];
    line[cursor] = c;
    ++length;
    Changed(cursor);
    ++cursor;
}

void Backspace() {
    if (cursor == 0)
        return;
    const DWORD start = PreviousCharacter(cursor);
    Remove(start, cursor);
    cursor = start;
}

DWORD WordStartBefore(DWORD at) {
    while (at > 0 && line[at - 1] == ' ')
        --at;
    while (at > 0 && line[at - 1] != ' ')
        --at;
    return at;
}

DWORD NextWordStart(DWORD at) {
    while (at < length && line[at] != ' ')
        ++at;
    while (at < length && line[at] == ' ')
        ++at;
    return at;
}

void Replace(const unsigned char *text, DWORD count) {
    if (count > maxLength)
        count = maxLength;
    for (DWORD i = 0; i < count; ++i)
        line[i] = text[i];
    length = count;
    cursor = count;
    Changed(0);
}

void Recall(DWORD index) {
    DWORD count = 0;
    const unsigned char *text = HistoryLine(index, &count);
    historyIndex = index;
    Replace(text, count);
}

bool StartsWith(const unsigned char *text, DWORD count, DWORD prefix) {
    if (count < prefix)
        return false;
    for (DWORD i = 0; i < prefix; ++i)
        if (text[i] != line[i])
            return false;
    return true;
}

// F8: the previous line of the history (going round once) that starts
// with the text before the cursor; the cursor stays where it is.
void FindPrevious() {
    const DWORD total = HistoryCount();
    for (DWORD step = 1; step <= total; ++step) {
        const DWORD index = (historyIndex + total - step) % total;
        DWORD count = 0;
        const unsigned char *text = HistoryLine(index, &count);
        if (StartsWith(text, count, cursor)) {
            const DWORD keep = cursor;
            Recall(index);
            cursor = keep < length ? keep : length;
            return;
        }
    }
}

void Apply(Key key) {
    const DWORD total = HistoryCount();
    switch (key) {
    case Key::Left:
        if (cursor > 0)
            cursor = PreviousCharacter(cursor);
        break;
    case Key::Right:
        if (cursor < length)
            cursor = NextCharacter(cursor);
        break;
    case Key::WordLeft:
        cursor = WordStartBefore(cursor);
        break;
    case Key::WordRight:
        cursor = NextWordStart(cursor);
        break;
    case Key::Home:
        cursor = 0;
        break;
    case Key::End:
        cursor = length;
        break;
    case Key::Up:
        if (historyIndex > 0)
            Recall(historyIndex - 1);
        break;
    case Key::Down:
        if (historyIndex + 1 < total)
            Recall(historyIndex + 1);
        break;
    case Key::PageUp:
        if (total > 0)
            Recall(0);
        break;
    case Key::PageDown:
        if (total > 0)
            Recall(total - 1);
        break;
    case Key::Insert:
        overwrite = !overwrite;
        break;
    case Key::Delete:
        if (cursor < length)
            Remove(cursor, NextCharacter(cursor));
        break;
    case Key::F8:
        if (total > 0)
            FindPrevious();
        break;
    case Key::Unknown:
        break;
    }
}

void Clear() {
    Remove(0, length);
    cursor = 0;
}

// What follows an ESC: a key's sequence, taken and applied whole; an
// unknown one is dropped whole. Nothing following in time: the Esc key.
void TakeSequence() {
    const int intro = ReadByte(sequenceWaitMs);
    if (intro == noKeyInTime || intro == endOfKeys || intro == 0x1B) {
        Clear();
        if (intro == 0x1B)
            takenBack = intro;
        return;
    }
    if (intro != '[' && intro != 'O')
        return; // Alt with a key: not one the editor knows
    unsigned char params[16];
    DWORD count = 0;
    bool tooLong = false;
    for (;;) {
        const int c = ReadByte(sequenceWaitMs);
        if (c < 0)
            return; // cut short: dropped
        if (c >= 0x20 && c <= 0x3F) {
            if (count < sizeof params)
                params[count++] = static_cast<unsigned char>(c);
            else
                tooLong = true;
        } else if (c >= 0x40 && c <= 0x7E) {
            if (!tooLong)
                Apply(DecodeSequence(static_cast<unsigned char>(intro), params, count,
                                     static_cast<unsigned char>(c)));
            return;
        } else {
            // Not part of a sequence: what came so far is dropped, the
            // byte counts as typed.
            takenBack = c;
            return;
        }
    }
}

// The line handed over: `withEnd` adds its LF (and, on the screen, the
// line break).
int64_t HandOver(unsigned char *to, bool withEnd) {
    cursor = length;
    Refresh();
    // A line that ends at the right margin has its cursor on the next row
    // already.
    if (withEnd && (length == 0 || (startColumn + shownCursor) % width != 0))
        Put('\r'), Put('\n');
    Flush();
    for (DWORD i = 0; i < length; ++i)
        to[i] = line[i];
    if (!withEnd) {
        // The rest of the line is typed after this part, which stays.
        if (outputStream.isTerminal)
            outputColumn = startColumn + shownCursor;
        return length;
    }
    HistoryAdd(line, length);
    to[length] = '\n';
    return length + 1;
}

bool Is(int c, const struct termios &found, int index) {
    return found.c_cc[index] != _POSIX_VDISABLE && c == found.c_cc[index];
}

// Keys typed ahead went through the terminal's own line editing and echo:
// at the start of the line, a whole line among them goes over as the
// terminal made it, and the start of one is taken as the screen shows it.
// True when a whole line went over, its length in *result. A line that
// ends in CR where the terminal turns Enter into LF came in only as the
// editor took the terminal (the terminal hands input over a little later
// than it is typed): nothing showed it, so it is drawn.
bool TakeShownKeys(unsigned char *to, bool enterBecomesLF, int64_t *result) {
    DWORD shown = waitingKeys->ShownAtHead();
    while (shown > 0 && length < maxLength) {
        const int c = ReadByte(0);
        if (c < 0)
            break;
        --shown;
        if (c == '\r' && enterBecomesLF) {
            cursor = length;
            *result = HandOver(to, true);
            return true;
        }
        // The end-of-input key left a NUL where it ended the line early.
        if (c == 0 || c == '\n' || c == '\r') {
            for (DWORD i = 0; i < length; ++i)
                to[i] = line[i];
            *result = length;
            if (c != 0) {
                HistoryAdd(line, length);
                to[length] = '\n';
                ++*result;
            }
            return true;
        }
        line[length++] = static_cast<unsigned char>(c);
    }
    cursor = length;
    shownLength = length;
    dirtyFrom = length;
    shownCursor = Columns(length);
    return false;
}

} // namespace

int64_t EditLine(int fd, unsigned char *to, DWORD count, const struct termios &found,
                 WaitingKeys &waiting) {
    terminal = fd;
    length = 0;
    cursor = 0;
    maxLength = count - 1 < lineCapacity ? count - 1 : lineCapacity;
    overwrite = false;
    historyIndex = HistoryCount();
    width = TerminalWidth();
    startColumn = outputStream.isTerminal ? outputColumn % width : 0;
    shownLength = 0;
    dirtyFrom = 0;
    shownCursor = 0;
    outUsed = 0;
    available = 0;
    takenBack = -1;
    waitingKeys = &waiting;
    const bool extended = (found.c_lflag & IEXTEN) != 0;
    const bool enterBecomesLF = (found.c_iflag & (ICRNL | IGNCR)) == ICRNL;
    bool literal = false;
    for (;;) {
        int64_t whole = 0;
        if (length == 0 && shownLength == 0 && waitingKeys->ShownAtHead() > 0 &&
            TakeShownKeys(to, enterBecomesLF, &whole))
            return whole;
        const int c = ReadByte(-1);
        if (c < 0)
            return HandOver(to, false); // the terminal is gone: the line as it stands
        if (literal) {
            literal = false;
            Insert(static_cast<unsigned char>(c));
        } else if (c == '\r' || c == '\n') {
            return HandOver(to, true);
        } else if (Is(c, found, VEOF)) {
            if (length == 0)
                return 0;
            return HandOver(to, false);
        } else if (c == 0x1B) {
            TakeSequence();
        } else if (Is(c, found, VERASE) || c == 0x7F || c == '\b') {
            Backspace();
        } else if (Is(c, found, VKILL)) {
            Clear();
        } else if (extended && Is(c, found, VWERASE)) {
            const DWORD start = WordStartBefore(cursor);
            Remove(start, cursor);
            cursor = start;
        } else if (extended && Is(c, found, VLNEXT)) {
            literal = true;
        } else {
            Insert(static_cast<unsigned char>(c));
        }
    }
}

} // namespace console_stand_in
