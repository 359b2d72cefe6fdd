// The keys of the line editor as terminals send them: the cursor keys in
// normal (ESC [) and application (ESC O) cursor mode, with a modifier for
// Ctrl (ESC [ 1 ; 5 D), and the editing keys of both the ESC [ n ~ and the
// ESC [ H families; and the decoder that reads whole sequences (keys.h).
#include "keys.h"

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
        return ctrl ? Key::DeleteToStart : Key::Home;
    case 'F':
        return ctrl ? Key::DeleteToEnd : Key::End;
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
    if (final == 'R' && length > 0 && params[length - 1] != ';' && first > 0 && modifier > 0)
        return Key::CursorReport;
    // ESC [ A, and with a modifier ESC [ 1 ; 5 A.
    if (length != 0 && first != 1)
        return Key::Unknown;
    return CursorKey(final, modifier == ctrlModifier);
}

KeyEvent KeyDecoder::Finish(Key key) {
    state = State::Ground;
    return {KeyEvent::Special, 0, alt ? Key::Unknown : key};
}

KeyEvent KeyDecoder::Hold(unsigned char c, KeyEvent event) {
    held = true;
    heldByte = c;
    return event;
}

bool KeyDecoder::TakeHeld(unsigned char *c) {
    if (!held)
        return false;
    held = false;
    *c = heldByte;
    return true;
}

KeyEvent KeyDecoder::Feed(unsigned char c) {
    const KeyEvent nothing = {KeyEvent::Nothing, 0, Key::Unknown};
    switch (state) {
    case State::Ground:
        if (c != 0x1B)
            return {KeyEvent::Character, c, Key::Unknown};
        state = State::Escape;
        alt = false;
        return nothing;
    case State::Escape:
    case State::EscapeEscape:
        intermediates = false;
        length = 0;
        tooLong = false;
        if (c == '[' || c == 'O') {
            intro = c;
            state = c == '[' ? State::Csi : State::Ss3;
            return nothing;
        }
        if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
            state = State::String;
            return nothing;
        }
        if (c == 0x1B && state == State::Escape) {
            state = State::EscapeEscape;
            alt = true;
            return nothing;
        }
        if (c < 0x20 || c == 0x7F) {
            // The Esc key, then a key of its own.
            state = State::Ground;
            alt = false;
            return Hold(c, {KeyEvent::Special, 0, Key::Esc});
        }
        return Finish(Key::Unknown); // Alt with a key: not one the editor knows
    case State::Csi:
    case State::Ss3:
        if (c == '[' && state == State::Csi && length == 0 && !intermediates) {
            state = State::LinuxFunction;
            return nothing;
        }
        if (c >= 0x30 && c <= 0x3F && !intermediates) {
            if (length < sizeof params)
                params[length++] = c;
            else
                tooLong = true;
            return nothing;
        }
        if (c >= 0x20 && c <= 0x2F) {
            intermediates = true;
            return nothing;
        }
        if (c >= 0x40 && c <= 0x7E) {
            if (c == 'M' && state == State::Csi && length == 0 && !intermediates) {
                state = State::Mouse;
                mouseBytes = 3;
                return nothing;
            }
            if (tooLong || intermediates)
                return Finish(Key::Unknown);
            return Finish(DecodeSequence(intro, params, length, c));
        }
        // Not part of a sequence: what came so far is dropped, the byte
        // counts as typed.
        state = State::Ground;
        return Hold(c, nothing);
    case State::LinuxFunction:
        return Finish(Key::Unknown);
    case State::Mouse:
        if (--mouseBytes == 0)
            return Finish(Key::Unknown);
        return nothing;
    case State::String:
        if (c == 0x07)
            return Finish(Key::Unknown);
        if (c == 0x1B)
            state = State::StringEscape;
        return nothing;
    case State::StringEscape:
        if (c == '\\')
            return Finish(Key::Unknown);
        // A string cut short by another sequence: that one starts here.
        state = State::Escape;
        alt = false;
        return Feed(c);
    }
    return nothing;
}

KeyEvent KeyDecoder::TimedOut() {
    const State was = state;
    state = State::Ground;
    if (was == State::Escape || was == State::EscapeEscape)
        return {KeyEvent::Special, 0, Key::Esc};
    if (was == State::Ground)
        return {KeyEvent::Nothing, 0, Key::Unknown};
    return {KeyEvent::Special, 0, Key::Unknown};
}

} // namespace console_stand_in
