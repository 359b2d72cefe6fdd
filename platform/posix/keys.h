// The keys of the line editor as terminals send them, and the decoder that
// reads them from the bytes a terminal sends, one byte at a time.
#ifndef CONSOLE_KEYS_H
#define CONSOLE_KEYS_H

#include "console_services.h"

namespace console_stand_in {

enum class Key {
    Unknown, // a sequence the editor does not know: dropped whole
    Left,
    Right,
    WordLeft,
    WordRight,
    Home,
    End,
    Up,
    Down,
    PageUp,
    PageDown,
    Insert,
    Delete,
    DeleteToStart, // Ctrl+Home: from the cursor to the start of the line
    DeleteToEnd,   // Ctrl+End: from the cursor to the end of the line
    F8,
    Esc,
    // Keys the terminal's settings give (erase, word erase), and the
    // terminal's answer to where its cursor is (ESC [ row ; column R),
    // which is no key.
    Backspace,
    EraseWord,
    CursorReport,
};

// The key a control sequence stands for: ESC `intro` (`[` or `O`), then the
// parameter bytes `params` (`length` of them), then `final`.
Key DecodeSequence(unsigned char intro, const unsigned char *params, DWORD length,
                   unsigned char final);

// What a byte completes: nothing yet, a character typed, or a key (which
// may be Key::Unknown, a sequence dropped whole).
struct KeyEvent {
    enum Kind { Nothing, Character, Special } kind;
    unsigned char character;
    Key key;
};

// Reads the keys out of the bytes a terminal sends. Every escape family is
// read whole: CSI with its parameters and intermediates (ESC [), SS3
// (ESC O), the Linux console's function keys (ESC [ [ x), the strings of
// OSC, DCS, SOS, PM and APC up to BEL or ESC \, the X10 mouse report
// (ESC [ M and three bytes) and a sequence after a second ESC (Alt with a
// key). A lone ESC is told from the start of a sequence by nothing
// following in time: the caller says so with TimedOut.
class KeyDecoder {
  public:
    KeyEvent Feed(unsigned char c);
    // Nothing came in time: a lone ESC is the Esc key; a sequence cut short
    // is dropped.
    KeyEvent TimedOut();
    // Within a sequence: the next byte belongs to it if it comes in time.
    bool InSequence() const {
        return state != State::Ground;
    }
    // A byte that ended a sequence without belonging to it, to be fed again.
    bool TakeHeld(unsigned char *c);

  private:
    enum class State {
        Ground,
        Escape,
        EscapeEscape,
        Csi,
        LinuxFunction,
        Ss3,
        String,
        StringEscape,
        Mouse
    };
    KeyEvent Finish(Key key);
    KeyEvent Hold(unsigned char c, KeyEvent event);

    State state = State::Ground;
    bool alt = false; // the sequence came after a second ESC
    bool intermediates = false;
    unsigned char intro = 0;
    unsigned char params[16] = {};
    DWORD length = 0;
    bool tooLong = false;
    int mouseBytes = 0;
    bool held = false;
    unsigned char heldByte = 0;
};

} // namespace console_stand_in

#endif
