// The columns text takes on a terminal: UTF-8 read a byte at a time, each
// character as wide as the Unicode width table says (width.h), and the
// column that the cursor of a terminal reaches through written text.
#ifndef CONSOLE_COLUMN_H
#define CONSOLE_COLUMN_H

#include "console_services.h"

#include <stdint.h>

namespace console_stand_in {

// UTF-8, a byte at a time. A byte that cannot be part of a character is a
// character of its own (U+FFFD).
class Utf8Decoder {
  public:
    // True when `c` ends a character, which is then in *codePoint.
    bool Feed(unsigned char c, uint32_t *codePoint);

  private:
    uint32_t partial = 0;
    int needed = 0;
};

// The character that starts at `text` (at most `count` bytes, count > 0):
// its code point in *codePoint and its length in bytes.
DWORD DecodeCharacter(const unsigned char *text, DWORD count, uint32_t *codePoint);

// True for a C0 control character or DEL, which a line shows as ^X.
inline bool IsControl(uint32_t codePoint) {
    return codePoint < 0x20 || codePoint == 0x7F;
}

// The columns a printable character takes: 0 (a combining mark), 1 or 2.
unsigned Columns(uint32_t codePoint);

// Follows the cursor's column through bytes written to a terminal: a
// character takes its columns, a tab goes to the next tab stop, CR and LF
// go to column 0, Backspace goes back one, and control characters and
// escape sequences take none.
class ColumnTracker {
  public:
    void Follow(const unsigned char *bytes, DWORD count);
    DWORD column = 0;

  private:
    Utf8Decoder decoder;
    bool inEscape = false;
};

} // namespace console_stand_in

#endif
