// Waiting for the next key: keys typed ahead first, then keys read while
// the terminal was asked where its cursor is, then the terminal's, one byte
// at a time, so that nothing after the line's end is taken from the
// terminal. Before each wait the caller's `beforeWait` runs (to bring the
// screen up to date, look at a stop or a resize), so that a paste is drawn
// in large pieces.
#ifndef CONSOLE_KEY_WAIT_H
#define CONSOLE_KEY_WAIT_H

#include "keys.h"

#include <sys/types.h>

namespace console_stand_in {

const int endOfKeys = -1;
const int noKeyInTime = -2;

struct KeyReader {
    int input;
    // Keys typed ahead, before the read took the terminal.
    const unsigned char *ahead;
    DWORD aheadLength;
    DWORD aheadAt;
    DWORD aheadAfter; // typed ahead after these, for the reads that follow
    // Keys read from the terminal while its answer was waited for.
    unsigned char queued[512];
    DWORD queuedLength;
    DWORD queuedAt;
    DWORD available; // bytes known to wait in the terminal
    KeyDecoder keys;
    // Keys the terminal's echo may have shown before the read took it: the
    // line goes below them, unless an Enter among them shows they came
    // after.
    DWORD echoed;
    bool belowEcho;
    // Runs before a wait; false when the keys cannot go on.
    bool (*beforeWait)(void *context);
    void *context;
};

void StartKeys(KeyReader &k, int input);

// The next byte typed: waits at most `waitMs` (forever when negative) for
// it. endOfKeys when the terminal ends or fails (or beforeWait says so),
// noKeyInTime when none came.
int ReadByte(KeyReader &k, int waitMs);

// The next key: a character or a special key; endOfKeys when the terminal
// ends or fails.
int NextKey(KeyReader &k, KeyEvent *event);

// Bytes straight from the terminal (no more than `room`), waiting at most
// `waitMs` for the first: their number, 0 when none came in time, -1 when
// the terminal ended or failed.
ssize_t ReadTerminal(KeyReader &k, unsigned char *to, DWORD room, int waitMs);

// The room for more keys read from the terminal, once those already taken
// are let go: a reader that takes no more than this loses none, now or when
// the read leaves its keys to the next (keptKeysBytes).
DWORD QueueRoom(KeyReader &k);

// Bytes read from the terminal that are keys: they come after those that
// wait to be taken. False when there is no room for them.
bool Queue(KeyReader &k, const unsigned char *bytes, DWORD count);

} // namespace console_stand_in

#endif
