// Console input. In line-input mode a read hands over one line ending in
// CR LF, or as much of it as the caller asked for; the rest of that line
// comes first on later reads, whatever the mode. Bytes come from an input
// buffer filled with large reads; a terminal in canonical mode gives one
// line per read, with its own echo and line editing.
#include "stand_in.h"

#include <errno.h>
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

bool inLine;    // part of a line has been handed over, not yet its LF
bool pendingLF; // a bare LF became CR LF and only the CR fitted
bool lastWasCR; // the last byte handed over from the line was a CR

// Reads what is there into the empty input buffer: 1 or more bytes, 0 at
// end of input, -1 on a failing read.
ssize_t Fill() {
    ssize_t r;
    do
        r = read(inputStream.fd, inputBuffer, fillSize);
    while (r < 0 && errno == EINTR);
    bufferStart = 0;
    bufferEnd = r > 0 ? static_cast<DWORD>(r) : 0;
    return r;
}

// The first LF among the `count` buffered bytes at `from`, or null. With
// SSE2 it looks at 16 bytes at a time, the last look reaching at most 15
// bytes past the buffered ones.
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
// without it, it returns once a byte is there. A terminal's read gives
// all the line there is, so an unfinished one (Ctrl+D in the middle of a
// line) is handed over as it stands, and so is a last line with no line
// break at the end of a pipe or a file.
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
            if (n > 0 && (!wholeLine || inputStream.isTerminal))
                break;
            const ssize_t r = Fill();
            if (r < 0)
                return n > 0 ? static_cast<ssize_t>(n) : -1;
            if (r == 0) {
                inLine = false;
                lastWasCR = false;
                break;
            }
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
// they are. A terminal is read directly, for no more than was asked, so
// that nothing typed ahead is taken from its line editing.
ssize_t ServeBytes(unsigned char *out, DWORD count) {
    if (bufferStart == bufferEnd) {
        if (inputStream.isTerminal) {
            ssize_t r;
            do
                r = read(inputStream.fd, out, count);
            while (r < 0 && errno == EINTR);
            return r;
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
