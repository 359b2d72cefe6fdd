// Console input. In line-input mode a read hands over one line ending in
// CR LF, or as much of it as the caller asked for; the rest of that line
// comes first on later reads, whatever the mode. Bytes come from an input
// buffer filled with large reads. A terminal's line is taken whole, up to
// its LF, before any of it is handed over, with the terminal's own echo
// and line editing: the rest of a line too long for the caller is then
// always in the buffer, and discarding it never waits on the terminal.
#include "stand_in.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace console_stand_in;

namespace {

// Filled with at most 64 KiB at a time; the 16 bytes after them let the
// search for an LF look at 16 bytes at a time up to the last one.
const DWORD fillSize = 1 << 16;
unsigned char inputBuffer[fillSize + 16];
DWORD bufferStart;
DWORD bufferEnd;

bool inLine;     // part of a line has been handed over, not yet its LF
bool pendingLF;  // a bare LF became CR LF and only the CR fitted
bool lastWasCR;  // the last byte handed over from the line was a CR
bool endPending; // the input ended after the buffered bytes
DWORD lineMode;  // the input mode in which the current line began

// One read of standard input, at most `count` bytes: 1 or more, 0 at end
// of input, -1 on a failing read. A non-blocking stream is waited for.
ssize_t ReadSome(unsigned char *to, DWORD count) {
    for (;;) {
        const ssize_t r = read(inputStream.fd, to, count);
        if (r >= 0)
            return r;
        if (errno == EINTR)
            continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !WaitUntilReady(inputStream.fd, POLLIN))
            return -1;
    }
}

// Fills the empty input buffer: 1 or more bytes, 0 at end of input, -1 on
// a failing read. A terminal is read in the mode the line began in until
// the line's LF is there (Ctrl+D in the middle of a line hands over its
// start early), the buffer is full, or the input ends (Ctrl+D again).
ssize_t Fill() {
    bufferStart = 0;
    bufferEnd = 0;
    if (!inputStream.isTerminal) {
        const ssize_t r = ReadSome(inputBuffer, fillSize);
        bufferEnd = r > 0 ? static_cast<DWORD>(r) : 0;
        return r;
    }
    UseTerminalMode(lineMode);
    ssize_t r;
    do {
        r = ReadSome(inputBuffer + bufferEnd, fillSize - bufferEnd);
        if (r > 0)
            bufferEnd += static_cast<DWORD>(r);
    } while (r > 0 && inputBuffer[bufferEnd - 1] != '\n' && bufferEnd < fillSize);
    if (bufferEnd == 0)
        return r;
    if (r == 0)
        endPending = true;
    return bufferEnd;
}

const unsigned char *FindLF(const unsigned char *from, DWORD count) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    for (DWORD i = 0; i < count; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
        unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
        if (count - i < 16)
            found &= (1u << (count - i)) - 1;
        if (found != 0)
            return from + i + __builtin_ctz(found);
    }
    return nullptr;
#else
    return static_cast<const unsigned char *>(memchr(from, '\n', count));
#endif
}

// Hands over bytes of the current line, at most `count`. The line ends at
// its LF, which goes out as CR LF unless a CR came just before it. With
// `wholeLine` the read waits for the line's end or for `count` bytes;
// without it, it returns once a byte is there. A last line with no line
// break goes over as it stands; the read after it gets the end of input,
// and so does a read after the rest of such a line was taken.
ssize_t ServeLine(unsigned char *out, DWORD count, bool wholeLine) {
    DWORD n = 0;
    if (pendingLF) {
        pendingLF = false;
        inLine = false;
        out[n++] = '\n';
        return n;
    }
    while (n < count) {
        if (bufferStart == bufferEnd) {
            if (endPending) {
                if (n == 0 && !inLine)
                    endPending = false;
                inLine = false;
                lastWasCR = false;
                break;
            }
            if (n > 0 && !wholeLine)
                break;
            if (!inLine)
                lineMode = inputMode;
            const ssize_t r = Fill();
            if (r < 0)
                return n > 0 ? static_cast<ssize_t>(n) : -1;
            if (r == 0)
                endPending = true;
            continue;
        }
        // The bytes before the line's LF, as many as there are buffered
        // and fit, go over as they are, in one copy.
        const unsigned char *from = inputBuffer + bufferStart;
        const DWORD buffered = bufferEnd - bufferStart;
        const DWORD room = count - n;
        const DWORD scan = buffered < room ? buffered : room;
        const unsigned char *lf = FindLF(from, scan);
        const DWORD run = lf != nullptr ? static_cast<DWORD>(lf - from) : scan;
        if (run > 0) {
            memcpy(out + n, from, run);
            n += run;
            bufferStart += run;
            inLine = true;
            lastWasCR = from[run - 1] == '\r';
        }
        if (lf == nullptr)
            continue;
        // The LF, which the scan found within the room left: it goes out
        // as CR LF unless a CR came just before it.
        ++bufferStart;
        if (!lastWasCR) {
            out[n++] = '\r';
            if (n == count) {
                pendingLF = true;
                inLine = true;
                lastWasCR = false;
                return n;
            }
        }
        out[n++] = '\n';
        inLine = false;
        lastWasCR = false;
        return n;
    }
    return n;
}

// With line input off and no line under way: whatever bytes are there, as
// they are. A terminal is read directly, in the mode set, for no more than
// was asked, so that nothing typed ahead is taken from its line editing.
ssize_t ServeBytes(unsigned char *out, DWORD count) {
    if (bufferStart == bufferEnd) {
        if (endPending) {
            endPending = false;
            return 0;
        }
        if (inputStream.isTerminal) {
            UseTerminalMode(inputMode);
            return ReadSome(out, count);
        }
        const ssize_t r = Fill();
        if (r <= 0)
            return r;
    }
    DWORD n = 0;
    while (n < count && bufferStart < bufferEnd)
        out[n++] = inputBuffer[bufferStart++];
    return n;
}

} // namespace

extern "C" BOOL ReadConsoleA(HANDLE console, void *bytes, DWORD count, LPDWORD read, void *) {
    if (read != nullptr)
        *read = 0;
    if (console != &inputStream)
        return FALSE;
    if (count == 0)
        return TRUE;
    unsigned char *out = static_cast<unsigned char *>(bytes);
    ssize_t r;
    if (inputMode & ENABLE_LINE_INPUT)
        r = ServeLine(out, count, true);
    else if (inLine || pendingLF)
        r = ServeLine(out, count, false);
    else
        r = ServeBytes(out, count);
    if (r < 0)
        return FALSE;
    if (read != nullptr)
        *read = static_cast<DWORD>(r);
    return TRUE;
}
