// The columns text takes on a terminal (column.h).
#include "column.h"

#include "editor_limits.h"
#include "width.h"

namespace console_stand_in {

// Turns bytes into code points and code points into cursor movement. The decoder keeps a half-read
// character between calls, so text may be split at any byte; DecodeCharacter starts a fresh
// decoder for each character, while ColumnTracker keeps one, with its escape state, across writes.
bool Utf8Decoder::Feed(unsigned char c, uint32_t *codePoint) {
    if (needed > 0 && (c & 0xC0) == 0x80) {
        partial = (partial << 6) | (c & 0x3Fu);
        if (--needed > 0)
            return false;
        *codePoint = partial;
        return true;
    }
    needed = 0; // a character cut short is dropped
    if (c < 0x80) {
        *codePoint = c;
        return true;
    }
    // C0 and C1 could only start overlong forms, and bytes above F4 code points past U+10FFFF;
    // these and stray continuation bytes become U+FFFD.
    if (c >= 0xC2 && c <= 0xF4) {
        needed = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
        // The mask keeps the lead byte's payload: E2 gives needed 2, mask 0F and partial 2.
        partial = c & (0x3Fu >> needed);
        return false;
    }
    *codePoint = 0xFFFD;
    return true;
}

DWORD DecodeCharacter(const unsigned char *text, DWORD count, uint32_t *codePoint) {
    Utf8Decoder decoder;
    for (DWORD i = 0; i < count; ++i) {
        if (decoder.Feed(text[i], codePoint))
            return i + 1;
        // Looks ahead so that the start of the next character is not swallowed.
        if (i + 1 < count && (text[i + 1] & 0xC0) != 0x80)
            break; // cut short
    }
    *codePoint = 0xFFFD;
    return 1;
}

unsigned Columns(uint32_t codePoint) {
    return IsControl(codePoint) ? 0 : CharacterColumns(codePoint);
}

void ColumnTracker::Follow(const unsigned char *bytes, DWORD count) {
    for (DWORD i = 0; i < count; ++i) {
        const unsigned char c = bytes[i];
        uint32_t codePoint = 0;
        if (inEscape) {
            // '[' lies in the range of final bytes but opens a sequence: ESC [ 3 1 m ends at the
            // m.
            if (c >= 0x40 && c <= 0x7E && c != '[')
                inEscape = false;
        } else if (c == 0x1B) {
            inEscape = true;
        } else if (!decoder.Feed(c, &codePoint)) {
            continue;
        } else if (codePoint == '\n' || codePoint == '\r') {
            column = 0;
        } else if (codePoint == '\b') {
            // Subtracts 0 at column 0, where the unsigned count would wrap.
            column -= column > 0;
        } else if (codePoint == '\t') {
            // From column 5 to 8, and from 8 to 16.
            column = (column / tabWidth + 1) * tabWidth;
        } else if (codePoint >= 0x80 && codePoint < 0xA0) {
            // a C1 control character: no column
        } else {
            column += Columns(codePoint);
        }
    }
}

} // namespace console_stand_in
