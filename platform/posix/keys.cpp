// The keys of the line editor as terminals send them: the cursor keys in
// normal (ESC [) and application (ESC O) cursor mode, with a modifier for
// Ctrl (ESC [ 1 ; 5 D), and the editing keys of both the ESC [ n ~ and the
// ESC [ H families.
#include "line_editor.h"

namespace console_stand_in {

namespace {

const unsigned ctrlModifier = 5;

// Up to two numbers separated by ';', as in "1;5"; a missing one is 0.
// False for any other parameter text.
bool Numbers(const unsigned char *params, DWORD length, unsigned *first, unsigned *second) {
    unsigned values[2] = {0, 0};
    unsigned index = 0;
    for (DWORD i = 0; i < length; ++i) {
        const unsigned char c = params[i];
        if (c == ';' && index == 0) {
            index = 1;
        } else if (c >= '0' && c <= '9' && values[index] < 1000) {
            values[index] = values[index] * 10 + (c - '0');
        } else {
            return false;
        }
    }
    *first = values[0];
    *second = values[1];
    return true;
}

Key CursorKey(unsigned char final, bool ctrl) {
    switch (final) {
    case 'A':
        return Key::Up;
    case 'B':
        return Key::Down;
    case 'C':
        return ctrl ? Key::WordRight : Key::Right;
    case 'D':
        return ctrl ? Key::WordLeft : Key::Left;
    case 'H':
        return Key::Home;
    case 'F':
        return Key::End;
    case 'c': // rxvt's Ctrl+Right and Ctrl+Left
        return Key::WordRight;
    case 'd':
        return Key::WordLeft;
    default:
        return Key::Unknown;
    }
}

Key TildeKey(unsigned number) {
    switch (number) {
    case 1:
    case 7:
        return Key::Home;
    case 2:
        return Key::Insert;
    case 3:
        return Key::Delete;
    case 4:
    case 8:
        return Key::End;
    case 5:
        return Key::PageUp;
    case 6:
        return Key::PageDown;
    case 19:
        return Key::F8;
    default:
        return Key::Unknown;
    }
}

} // namespace

Key DecodeSequence(unsigned char intro, const unsigned char *params, DWORD length,
                   unsigned char final) {
    unsigned first = 0, modifier = 0;
    if (!Numbers(params, length, &first, &modifier))
        return Key::Unknown;
    if (intro == 'O')
        return length == 0 ? CursorKey(final, false) : Key::Unknown;
    if (final == '~')
        return TildeKey(first);
    if (final == 'c' || final == 'd')
        return Key::Unknown;
    // ESC [ A, and with a modifier ESC [ 1 ; 5 A.
    if (length != 0 && first != 1)
        return Key::Unknown;
    return CursorKey(final, modifier == ctrlModifier);
}

} // namespace console_stand_in
