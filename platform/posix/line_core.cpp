// The line, its cursor and the history as operations on one state
// (line_core.h).
#include "line_core.h"

#include "column.h"
#include "editor_limits.h"
#include "history.h"

namespace console_stand_in {

namespace {

// Also what a pure cursor move reports: `text` false means the bytes are unchanged, not that the
// cursor is.
const Change nothing = {false, 0, false};

// UTF-8 continuation bytes are 10xxxxxx, 0x80 to 0xBF. In C3 A9 the first masks to 0xC0, a lead,
// the second to 0x80, a tail.
bool IsTail(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// A mark takes no column of its own. Control characters are ruled out separately, so their width
// never decides. `at` must lie before the line's end.
bool IsMark(const LineState &line, DWORD at) {
    uint32_t codePoint = 0;
    DecodeCharacter(line.text + at, line.length - at, &codePoint);
    return !IsControl(codePoint) && Columns(codePoint) == 0;
}

// The start of the whole character that holds byte `at`: back over the
// UTF-8 tail bytes and the marks to the character they belong to.
DWORD CharacterStart(const LineState &line, DWORD at) {
    // At the end no byte holds a character, as after the tail of the line was removed.
    if (at >= line.length)
        return at;
    while (at > 0 && IsTail(line.text[at]))
        --at;
    // With "e" CC 81 and `at` 2, the loop stops at 1, a mark, and PreviousCharacter goes on to 0.
    return at > 0 && IsMark(line, at) ? PreviousCharacter(line, at) : at;
}

Change TextFrom(const LineState &line, DWORD from) {
    return {true, CharacterStart(line, from), false};
}

// Takes out the bytes from `from` up to, not including, `to`. The cursor is left alone, so callers
// put it where it belongs themselves.
Change Remove(LineState &line, DWORD from, DWORD to) {
    if (from == to)
        return nothing;
    for (DWORD i = to; i < line.length; ++i)
        line.text[from + i - to] = line.text[i];
    line.length -= to - from;
    // Worked out after the shift: marks that now stand at `from` belong to the character before
    // it, which must be redrawn too.
    return TextFrom(line, from);
}

// Skips spaces, then the word: in "ab cd  " from 7 to 5, then to 3. Comparing bytes is enough, as
// no byte of a longer UTF-8 character equals a space.
DWORD WordStartBefore(const LineState &line, DWORD at) {
    while (at > 0 && line.text[at - 1] == ' ')
        --at;
    while (at > 0 && line.text[at - 1] != ' ')
        --at;
    return at;
}

// The mirror order, word first and then spaces: in "ab  cd" from 0 to 2, then to 4.
DWORD NextWordStart(const LineState &line, DWORD at) {
    while (at < line.length && line.text[at] != ' ')
        ++at;
    while (at < line.length && line.text[at] == ' ')
        ++at;
    return at;
}

Change Replace(LineState &line, const unsigned char *text, DWORD count) {
    if (count > line.maxLength)
        count = line.maxLength;
    for (DWORD i = 0; i < count; ++i)
        line.text[i] = text[i];
    line.length = count;
    line.cursor = count;
    return {true, 0, false};
}

// `index` must be below HistoryCount(). The text being edited is overwritten, and later Up and
// Down go on from this index.
Change Recall(LineState &line, DWORD index) {
    DWORD count = 0;
    const unsigned char *text = HistoryLine(index, &count);
    line.historyIndex = index;
    return Replace(line, text, count);
}

bool StartsWith(const LineState &line, const unsigned char *text, DWORD count, DWORD prefix) {
    if (count < prefix)
        return false;
    for (DWORD i = 0; i < prefix; ++i)
        if (text[i] != line.text[i])
            return false;
    return true;
}

// F8: the previous line of the history (going round once) that starts
// with the text before the cursor; the cursor stays where it is.
Change FindPrevious(LineState &line) {
    const DWORD total = HistoryCount();
    for (DWORD step = 1; step <= total; ++step) {
        // Adding `total` first keeps the unsigned subtraction from wrapping. With 3 lines and
        // historyIndex 3 the order is 2, 1, 0; from 0 it is 2, 1, 0, so the line shown is tried
        // last.
        const DWORD index = (line.historyIndex + total - step) % total;
        DWORD count = 0;
        const unsigned char *text = HistoryLine(index, &count);
        if (StartsWith(line, text, count, line.cursor)) {
            // Recall puts the cursor at the end; restoring it keeps the same prefix for the next
            // F8.
            const DWORD keep = line.cursor;
            const Change change = Recall(line, index);
            line.cursor = keep < line.length ? keep : line.length;
            return change;
        }
    }
    return nothing;
}

Change MoveTo(LineState &line, DWORD at) {
    line.cursor = at;
    return nothing;
}

} // namespace

// Steps at least one byte, so `at` must be before the end. In "e" CC 81 "x" it goes from 0 over
// the mark to 3.
DWORD NextCharacter(const LineState &line, DWORD at) {
    do
        ++at;
    while (at < line.length && (IsTail(line.text[at]) || IsMark(line, at)));
    return at;
}

// `at` must be above 0, or the first decrement wraps. Marks that open the line end the walk at 0.
DWORD PreviousCharacter(const LineState &line, DWORD at) {
    bool mark = false;
    do {
        --at;
        while (at > 0 && IsTail(line.text[at]))
            --at;
        mark = IsMark(line, at);
    } while (at > 0 && mark);
    return at;
}

// A setting of 0 means no such character; without those tests a typed NUL byte would match it.
Key CharacterKey(unsigned char c, const EditingCharacters &characters) {
    if ((characters.erase != 0 && c == characters.erase) || c == 0x7F || c == '\b')
        return Key::Backspace;
    if (characters.kill != 0 && c == characters.kill)
        return Key::Esc;
    if (characters.wordErase != 0 && c == characters.wordErase)
        return Key::EraseWord;
    return Key::Unknown;
}

void StartLine(LineState &line, unsigned char *storage, DWORD maxLength) {
    line.text = storage;
    line.length = 0;
    line.cursor = 0;
    // EditLine passes one less than its buffer holds, which leaves room for the LF that HandOver
    // adds.
    line.maxLength = maxLength < lineCapacity ? maxLength : lineCapacity;
    line.overwrite = false;
    line.historyIndex = HistoryCount();
}

Change InsertByte(LineState &line, unsigned char c) {
    Change change = nothing;
    // Only a character's first byte removes the one under the cursor; if tail bytes did too,
    // typing one two-byte character would erase two.
    if (line.overwrite && line.cursor < line.length && !IsTail(c))
        change = Remove(line, line.cursor, NextCharacter(line, line.cursor));
    // Tested after the removal, which frees room, so a full line can still be typed over.
    if (line.length == line.maxLength)
        return change; // no room: the key is dropped, as a full terminal line drops it
    const bool atEnd = line.cursor == line.length;
    // Runs from the end down, so that each byte is copied before it is overwritten.
    for (DWORD i = line.length; i > line.cursor; --i)
        line.text[i] = line.text[i - 1];
    line.text[line.cursor] = c;
    ++line.length;
    const Change inserted = TextFrom(line, line.cursor);
    ++line.cursor;
    // A whole character typed before marks that had none: they are its
    // marks now, and the cursor goes past them.
    DWORD start = line.cursor - 1;
    while (start > 0 && IsTail(line.text[start]))
        --start;
    uint32_t codePoint = 0;
    // The cursor moves on only when the character decoded at `start` ends exactly at it. Typing
    // "a" before a leading CC 81 takes the cursor from 1 to 3.
    if (start + DecodeCharacter(line.text + start, line.length - start, &codePoint) ==
            line.cursor &&
        line.cursor < line.length && IsMark(line, line.cursor))
        line.cursor = NextCharacter(line, start);
    // Never reported as appended: overwriting the last character inserts at the end, yet the old
    // one must be redrawn.
    if (change.text)
        return {true, change.from < inserted.from ? change.from : inserted.from, false};
    return {true, inserted.from, atEnd};
}

Change ApplyKey(LineState &line, Key key) {
    const DWORD total = HistoryCount();
    switch (key) {
    case Key::Left:
        return MoveTo(line, line.cursor > 0 ? PreviousCharacter(line, line.cursor) : 0);
    case Key::Right:
        return MoveTo(line,
                      line.cursor < line.length ? NextCharacter(line, line.cursor) : line.length);
    case Key::WordLeft:
        return MoveTo(line, WordStartBefore(line, line.cursor));
    case Key::WordRight:
        return MoveTo(line, NextWordStart(line, line.cursor));
    case Key::Home:
        return MoveTo(line, 0);
    case Key::End:
        return MoveTo(line, line.length);
    case Key::DeleteToStart: {
        const DWORD end = line.cursor;
        line.cursor = 0;
        return Remove(line, 0, end);
    }
    case Key::DeleteToEnd:
        return Remove(line, line.cursor, line.length);
    case Key::Up:
        return line.historyIndex > 0 ? Recall(line, line.historyIndex - 1) : nothing;
    case Key::Down:
        // With 3 lines, Down works from 0 and 1; at 2, the newest, or at 3, none shown, it does
        // nothing.
        return line.historyIndex + 1 < total ? Recall(line, line.historyIndex + 1) : nothing;
    case Key::PageUp:
        return total > 0 ? Recall(line, 0) : nothing;
    case Key::PageDown:
        // Without the test, `total - 1` would wrap when the history is empty.
        return total > 0 ? Recall(line, total - 1) : nothing;
    case Key::Insert:
        line.overwrite = !line.overwrite;
        return nothing;
    case Key::Delete:
        return line.cursor < line.length
                   ? Remove(line, line.cursor, NextCharacter(line, line.cursor))
                   : nothing;
    case Key::F8:
        return total > 0 ? FindPrevious(line) : nothing;
    // historyIndex stays, so Up after Esc continues from the line last recalled.
    case Key::Esc: {
        const DWORD end = line.length;
        line.cursor = 0;
        return Remove(line, 0, end);
    }
    case Key::Backspace: {
        if (line.cursor == 0)
            return nothing;
        const DWORD start = PreviousCharacter(line, line.cursor);
        const DWORD end = line.cursor;
        line.cursor = start;
        return Remove(line, start, end);
    }
    case Key::EraseWord: {
        const DWORD start = WordStartBefore(line, line.cursor);
        const DWORD end = line.cursor;
        line.cursor = start;
        return Remove(line, start, end);
    }
    // EditLine also passes Unknown after inserting an ordinary character, so it must leave the
    // line as it is.
    case Key::Unknown:
    case Key::CursorReport:
        break;
    }
    return nothing;
}

} // namespace console_stand_in
