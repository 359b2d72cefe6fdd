// The edited line on the screen (screen.h).
#include "screen.h"

#include "column.h"
#include "editor_limits.h"
#include "stand_in.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace console_stand_in {

namespace {

// Where a cell `columns` wide goes, from column `position` counted from
// the start of the prompt's row: a wide character that does not fit in
// what is left of its row starts the next one.
DWORD Place(const Screen &s, DWORD position, DWORD columns) {
    return columns == 2 && s.width > 1 && position % s.width == s.width - 1 ? position + 1
                                                                            : position;
}

// The columns a tab at `position` fills: to the next tab stop, never past
// the right margin.
DWORD TabColumns(const Screen &s, DWORD position) {
    const DWORD inRow = position % s.width;
    const DWORD stop = (inRow / tabWidth + 1) * tabWidth;
    return (stop < s.width ? stop : s.width) - inRow;
}

// A combining mark with no character of the line before it to draw on (at
// the line's start, after a tab or a control character) gets a blank of
// its own.
bool NeedsOwnBlank(const LineState &line, DWORD at) {
    if (at == 0)
        return true;
    DWORD before = at - 1;
    while (before > 0 && (line.text[before] & 0xC0) == 0x80)
        --before;
    uint32_t codePoint = 0;
    DecodeCharacter(line.text + before, at - before, &codePoint);
    return IsControl(codePoint);
}

bool IsMarkCode(uint32_t codePoint) {
    return !IsControl(codePoint) && Columns(codePoint) == 0;
}

// The place after the character at `at` (`size` bytes, `codePoint`),
// drawn at `position`.
DWORD Advance(const Screen &s, const LineState &line, DWORD at, uint32_t codePoint,
              DWORD position) {
    if (codePoint == '\t')
        return position + TabColumns(s, position);
    if (IsControl(codePoint))
        return position + 2;
    if (IsMarkCode(codePoint))
        return position + (NeedsOwnBlank(line, at) ? 1 : 0);
    const DWORD columns = Columns(codePoint);
    return Place(s, position, columns) + columns;
}

// The columns of the first `count` bytes of the line drawn from column
// `start` of the prompt's row.
DWORD ColumnsFrom(const Screen &s, const LineState &line, DWORD start, DWORD count) {
    DWORD position = start;
    for (DWORD i = 0; i < count;) {
        uint32_t codePoint = 0;
        const DWORD size = DecodeCharacter(line.text + i, line.length - i, &codePoint);
        position = Advance(s, line, i, codePoint, position);
        i += size;
    }
    return position - start;
}

DWORD LineColumns(const Screen &s, const LineState &line, DWORD count) {
    return ColumnsFrom(s, line, s.startColumn, count);
}

// ESC [ n letter: moves the cursor n places (or to column n with G).
void PutMove(Screen &s, DWORD n, unsigned char letter) {
    char digits[10];
    int count = 0;
    do
        digits[count++] = static_cast<char>('0' + n % 10);
    while ((n /= 10) != 0);
    Put(s, 0x1B);
    Put(s, '[');
    while (count > 0)
        Put(s, static_cast<unsigned char>(digits[--count]));
    Put(s, letter);
}

void ClearToEnd(Screen &s) {
    Put(s, 0x1B), Put(s, '['), Put(s, 'J');
}

// From one place in the line to another, in columns from its start.
void MoveCursor(Screen &s, DWORD from, DWORD to) {
    const DWORD fromRow = (s.startColumn + from) / s.width;
    const DWORD fromColumn = (s.startColumn + from) % s.width;
    const DWORD toRow = (s.startColumn + to) / s.width, toColumn = (s.startColumn + to) % s.width;
    if (toRow < fromRow)
        PutMove(s, fromRow - toRow, 'A');
    else if (toRow > fromRow)
        PutMove(s, toRow - fromRow, 'B');
    if (toColumn == 0 && fromColumn != 0)
        Put(s, '\r');
    else if (toColumn < fromColumn)
        PutMove(s, fromColumn - toColumn, 'D');
    else if (toColumn > fromColumn)
        PutMove(s, toColumn - fromColumn, 'C');
}

// Draws the line from byte `from` (the start of a character), whose place
// is `position` columns after the prompt's row starts; without `placed`
// the place is not known and the terminal wraps the text itself.
void Draw(Screen &s, const LineState &line, DWORD from, DWORD position) {
    for (DWORD i = from; i < line.length;) {
        uint32_t codePoint = 0;
        const DWORD size = DecodeCharacter(line.text + i, line.length - i, &codePoint);
        if (codePoint == '\t') {
            // A tab that reaches the margin, or that follows a full row, is
            // drawn as spaces: a terminal stops a tab in the last column,
            // never on the next row.
            const DWORD columns = TabColumns(s, position);
            const bool afterFullRow = position > 0 && position % s.width == 0;
            if (!afterFullRow && (position + columns) % s.width != 0)
                Put(s, '\t');
            else
                for (DWORD n = columns; n > 0; --n)
                    Put(s, ' ');
        } else if (IsControl(codePoint)) {
            Put(s, '^');
            Put(s, static_cast<unsigned char>(codePoint ^ 0x40));
        } else {
            if (IsMarkCode(codePoint) && NeedsOwnBlank(line, i))
                Put(s, ' ');
            else if (s.placed)
                for (DWORD placed = Place(s, position, Columns(codePoint)); position < placed;
                     ++position)
                    Put(s, ' ');
            for (DWORD b = 0; b < size; ++b)
                Put(s, line.text[i + b]);
        }
        position = Advance(s, line, i, codePoint, position);
        i += size;
    }
}

// A line that ends at the right margin: the cursor goes to the next row
// now, not with the next character. A blank written there wraps the row as
// text does, so that a terminal that rewraps its rows on a resize keeps the
// line's rows together.
void PastMargin(Screen &s) {
    Put(s, ' ');
    Put(s, '\r');
}

} // namespace

void StartScreen(Screen &s, int input, int output, bool echo) {
    s.input = input;
    s.output = output;
    s.echo = echo;
    s.width = TerminalWidth(s);
    s.placed = !echo;
    s.startColumn = 0;
    s.shownLength = 0;
    s.dirtyFrom = 0;
    s.onlyAppended = true;
    s.shownCursor = 0;
    s.startAbove = false;
    s.outUsed = 0;
}

DWORD TerminalWidth(const Screen &s) {
    struct winsize size = {};
    if (ioctl(s.output, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    if (ioctl(s.input, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

void Flush(Screen &s) {
    DWORD done = 0;
    while (done < s.outUsed) {
        const ssize_t r = Retrying(s.output, POLLOUT,
                                   [&] { return write(s.output, s.out + done, s.outUsed - done); });
        if (r <= 0)
            break;
        done += static_cast<DWORD>(r);
    }
    s.outUsed = 0;
}

void Put(Screen &s, unsigned char c) {
    if (s.outUsed == sizeof s.out)
        Flush(s);
    s.out[s.outUsed++] = c;
}

void MarkChanged(Screen &s, const Change &change) {
    if (!change.text)
        return;
    if (change.from < s.dirtyFrom)
        s.dirtyFrom = change.from;
    if (!change.appended)
        s.onlyAppended = false;
}

bool NeedsPlacing(const Screen &s, const LineState &line) {
    if (s.placed)
        return false;
    if (!s.onlyAppended || line.cursor != line.length)
        return true;
    // Terminals differ on a wide character at the right margin, and a tab
    // there is drawn as spaces: both need their column.
    for (DWORD i = s.shownLength; i < line.length;) {
        uint32_t codePoint = 0;
        i += DecodeCharacter(line.text + i, line.length - i, &codePoint);
        if (codePoint == '\t' || (!IsControl(codePoint) && Columns(codePoint) == 2))
            return true;
    }
    return false;
}

void PlaceAt(Screen &s, const LineState &line, DWORD column) {
    s.placed = true;
    s.startColumn = column % s.width;
    s.shownCursor = LineColumns(s, line, s.shownLength);
    if (s.shownLength > 0 && (s.startColumn + s.shownCursor) % s.width == 0)
        PastMargin(s);
}

void PlaceFromCursor(Screen &s, const LineState &line, DWORD endColumn, DWORD counted) {
    auto endsThere = [&](DWORD start) {
        return (start + ColumnsFrom(s, line, start, s.shownLength)) % s.width == endColumn;
    };
    DWORD start = counted % s.width;
    if (!endsThere(start)) {
        DWORD tried = 0;
        while (tried < s.width && !endsThere(tried))
            ++tried;
        if (tried < s.width)
            start = tried;
    }
    s.placed = true;
    s.startColumn = start;
    s.shownCursor = LineColumns(s, line, s.shownLength);
    // The cursor to its column, out of a wait at the right margin.
    PutMove(s, endColumn + 1, 'G');
}

void Refresh(Screen &s, const LineState &line) {
    if (!s.echo)
        return;
    if (!s.placed) {
        // Text typed at the end, drawn where the cursor is.
        Draw(s, line, s.shownLength, 0);
        s.shownLength = line.length;
        s.dirtyFrom = line.length;
        s.onlyAppended = true;
        return;
    }
    if (s.startAbove && (s.dirtyFrom < line.length || s.dirtyFrom < s.shownLength ||
                         LineColumns(s, line, line.cursor) != s.shownCursor)) {
        MoveCursor(s, s.shownCursor, LineColumns(s, line, s.shownLength));
        DrawBelow(s);
    }
    DWORD at = s.shownCursor;
    if (s.dirtyFrom < s.shownLength || s.dirtyFrom < line.length) {
        const DWORD from = LineColumns(s, line, s.dirtyFrom);
        MoveCursor(s, at, from);
        if (s.dirtyFrom < s.shownLength)
            ClearToEnd(s); // the old text, to the end of the screen
        Draw(s, line, s.dirtyFrom, s.startColumn + from);
        at = LineColumns(s, line, line.length);
        if (line.length > s.dirtyFrom && (s.startColumn + at) % s.width == 0)
            PastMargin(s);
    }
    const DWORD target = LineColumns(s, line, line.cursor);
    MoveCursor(s, at, target);
    s.shownLength = line.length;
    s.dirtyFrom = line.length;
    s.onlyAppended = true;
    s.shownCursor = target;
}

// The screen holds none of the line: it is drawn again in full.
void ForgetShown(Screen &s) {
    s.shownLength = 0;
    s.shownCursor = 0;
    s.dirtyFrom = 0;
    s.onlyAppended = false;
}

void DrawBelow(Screen &s) {
    if (!s.echo)
        return;
    Put(s, '\r');
    Put(s, '\n');
    s.placed = true;
    s.startAbove = false;
    s.startColumn = 0;
    ForgetShown(s);
}

void Resize(Screen &s, DWORD width, bool answered, DWORD row, DWORD column) {
    if (!s.echo || width == s.width)
        return;
    const DWORD position = s.startColumn + s.shownCursor;
    const DWORD kept = position % s.width < width ? position % s.width : width - 1;
    // Rows kept as they were, cut at the new width: the cursor goes back
    // to the line's row.
    DWORD up = position / s.width;
    s.width = width;
    if (answered && column != kept) {
        // The terminal rewrapped its rows: the line's start is the line's
        // columns before the cursor, at the new width.
        const DWORD before = s.shownCursor;
        DWORD rows = 0;
        if (column < before)
            rows = (before - column + width - 1) / width;
        s.startColumn = column + rows * width - before;
        if (rows > row) {
            // Above the screen, out of the cursor's reach: what the
            // terminal rewrapped stays as it is, and the line is drawn
            // again below it once it changes or its cursor moves.
            s.startAbove = true;
            return;
        }
        up = rows;
    }
    ForgetShown(s);
    if (up > 0)
        PutMove(s, up, 'A');
    Put(s, '\r');
    // A prompt the new width cuts short leaves no room: the line goes below.
    if (s.startColumn >= width) {
        DrawBelow(s);
        return;
    }
    if (s.startColumn > 0)
        PutMove(s, s.startColumn, 'C');
    ClearToEnd(s);
}

DWORD CursorColumn(const Screen &s, const LineState &line, DWORD counted) {
    if (s.placed)
        return (s.startColumn + s.shownCursor) % s.width;
    const DWORD start = counted % s.width;
    return (start + ColumnsFrom(s, line, start, s.shownLength)) % s.width;
}

} // namespace console_stand_in
