// Waiting for the next key (key_wait.h).
#include "key_wait.h"

#include "editor_limits.h"
#include "stand_in.h"

#include <errno.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace console_stand_in {

namespace {

// A byte read from the terminal, counted against those its echo showed.
void Took(KeyReader &k, unsigned char c) {
    // Stays at 0 when a byte was read that had not been counted, where the unsigned count would
    // wrap.
    k.available -= k.available > 0;
    if (k.echoed > 0) {
        --k.echoed;
        // With the terminal's line editing Enter would have ended a line
        // there: these keys came after it was taken.
        if (c == '\r' || c == '\n')
            k.belowEcho = false;
    }
}

} // namespace

// Clears the typed-ahead keys and the beforeWait hook too, so a caller sets those after this call.
void StartKeys(KeyReader &k, int input) {
    k.input = input;
    k.ahead = nullptr;
    k.aheadLength = 0;
    k.aheadAfter = 0;
    k.aheadAt = 0;
    k.queuedLength = 0;
    k.queuedAt = 0;
    k.available = 0;
    k.keys = KeyDecoder();
    k.echoed = 0;
    k.belowEcho = false;
    k.beforeWait = nullptr;
    k.context = nullptr;
}

ssize_t ReadTerminal(KeyReader &k, unsigned char *to, DWORD room, int waitMs) {
    for (;;) {
        struct pollfd keys = {k.input, POLLIN, 0};
        const int r = poll(&keys, 1, waitMs);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            return 0;
        const ssize_t got = read(k.input, to, room);
        // Nothing was there to read after all: wait again.
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        // The end of input (0) becomes -1, because 0 tells the caller that the time ran out.
        if (got <= 0)
            return -1;
        for (ssize_t i = 0; i < got; ++i)
            Took(k, to[i]);
        return got;
    }
}

DWORD QueueRoom(KeyReader &k) {
    // Moves the unread bytes to the front, so that the space of those already taken counts as room
    // again.
    for (DWORD i = k.queuedAt; i < k.queuedLength; ++i)
        k.queued[i - k.queuedAt] = k.queued[i];
    k.queuedLength -= k.queuedAt;
    k.queuedAt = 0;
    const DWORD inQueue = sizeof k.queued - k.queuedLength;
    // What the read leaves for the next, these and the rest of the keys
    // typed ahead, fits in what it keeps.
    const DWORD left = k.aheadLength - k.aheadAt + k.aheadAfter + k.queuedLength;
    // With 4000 bytes still to hand on, only 96 of the 4096 are left, even if the queue itself has
    // 512 free.
    const DWORD inKept = left < keptKeysBytes ? keptKeysBytes - left : 0;
    return inQueue < inKept ? inQueue : inKept;
}

bool Queue(KeyReader &k, const unsigned char *bytes, DWORD count) {
    // All or nothing. QueueRoom has also closed the gap at the front, so the bytes can be appended
    // at queuedLength.
    if (count > QueueRoom(k))
        return false;
    for (DWORD i = 0; i < count; ++i)
        k.queued[k.queuedLength++] = bytes[i];
    return true;
}

int ReadByte(KeyReader &k, int waitMs) {
    // Oldest keys first: those typed ahead, then the queued ones, then the terminal's.
    if (k.aheadAt < k.aheadLength)
        return k.ahead[k.aheadAt++];
    if (k.queuedAt < k.queuedLength)
        return k.queued[k.queuedAt++];
    for (;;) {
        // While bytes are known to wait, neither the hook nor poll runs: a paste counted as 40
        // bytes is read in 40 calls before the hook is due again.
        if (k.available == 0) {
            int waiting = 0;
            if (ioctl(k.input, FIONREAD, &waiting) == 0 && waiting > 0)
                k.available = static_cast<DWORD>(waiting);
        }
        if (k.available == 0) {
            if (k.beforeWait != nullptr && !k.beforeWait(k.context))
                return endOfKeys;
            // beforeWait may have read keys while it asked the terminal.
            if (k.queuedAt < k.queuedLength)
                return k.queued[k.queuedAt++];
            struct pollfd keys = {k.input, POLLIN, 0};
            // An endless wait is cut into slices of keyWaitMs. A slice that runs out, or a signal,
            // goes round the loop, and so beforeWait runs again.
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
        const ssize_t r = Retrying(k.input, POLLIN, [&] { return read(k.input, &c, 1); });
        if (r == 1) {
            Took(k, c);
            return c;
        }
        return endOfKeys;
    }
}

int NextKey(KeyReader &k, KeyEvent *event) {
    for (;;) {
        unsigned char held = 0;
        // A byte the decoder gave back was typed before anything still unread, so it goes first:
        // Esc and then Ctrl+A (0x01) gives the Esc key, and the next call gives 0x01.
        if (k.keys.TakeHeld(&held)) {
            *event = k.keys.Feed(held);
        } else {
            const int c = ReadByte(k, k.keys.InSequence() ? sequenceWaitMs : -1);
            // When the input ends inside a sequence, TimedOut settles that first, so a last lone
            // Esc is still delivered; the end is reported once no sequence is open.
            if (c == endOfKeys && !k.keys.InSequence())
                return endOfKeys;
            *event = c < 0 ? k.keys.TimedOut() : k.keys.Feed(static_cast<unsigned char>(c));
        }
        if (event->kind != KeyEvent::Nothing)
            return 0;
    }
}

} // namespace console_stand_in
