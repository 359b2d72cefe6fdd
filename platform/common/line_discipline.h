// The console's line input served from a byte stream: what turns the
// bytes of a pipe, a file or a terminal into console reads. Shared by the
// POSIX stand-in and the Windows stream services; each supplies only the
// layer that reads bytes.
//
// In line-input mode a read hands over one line ending in CR LF (a line
// may end in LF or CR LF), or as much of it as the caller asked for; the
// rest of that line comes first on later reads, whatever the mode. A last
// line with no line break goes over as it stands, and the read after it
// gets the end of input (a count of 0). With line input off a read hands
// over whatever bytes are there, as they are.
//
// A terminal's line is taken whole, up to its LF, before any of it is
// handed over: the rest of a line too long for the caller is then always
// in the buffer, and discarding it never waits on the terminal.
#ifndef CONSOLE_LINE_DISCIPLINE_H
#define CONSOLE_LINE_DISCIPLINE_H

#include "console_kernel.h"

#include <stdint.h>

namespace console_lines {

// The input mode at start: processed input, line input and echo.
const DWORD startMode = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;

// Source, the layer that reads bytes, gives:
//   static int64_t Read(unsigned char *to, DWORD count, DWORD mode)
//       1 to `count` bytes, 0 at the end of input, -1 on a failing read;
//       a terminal is read in input mode `mode` (the line discipline's
//       choice: the mode the line began in), a stream as it is;
//   static bool IsTerminal()
//       true when the input is a terminal, which hands over a line at a
//       time with its own echo and line editing.
template <class Source> class LineDiscipline {
  public:
    // ReadConsoleA on the input this serves, in input mode `mode`: stores
    // at most `count` bytes at `bytes` and their number in *read (0 at the
    // end of input). FALSE when reading fails.
    BOOL ReadConsole(void *bytes, DWORD count, LPDWORD read, DWORD mode) {
        if (read != nullptr)
            *read = 0;
        if (count == 0)
            return TRUE;
        const int64_t r = Read(static_cast<unsigned char *>(bytes), count, mode);
        if (r < 0)
            return FALSE;
        if (read != nullptr)
            *read = static_cast<DWORD>(r);
        return TRUE;
    }

    // One console read of at most `count` bytes into `out` (count > 0) in
    // input mode `mode`: the number of bytes, 0 at the end of input, -1 on
    // a failing read.
    int64_t Read(unsigned char *out, DWORD count, DWORD mode) {
        if ((mode & ENABLE_LINE_INPUT) || inLine || pendingLF)
            return ServeLine(out, count, mode, (mode & ENABLE_LINE_INPUT) != 0);
        return ServeBytes(out, count, mode);
    }

  private:
    // Filled with at most 64 KiB at a time.
    static const DWORD fillSize = 1u << 16;
    unsigned char buffer[fillSize];
    DWORD start = 0;
    DWORD end = 0;

    bool inLine = false;     // part of a line has been handed over, not yet its LF
    bool pendingLF = false;  // a bare LF became CR LF and only the CR fitted
    bool lastWasCR = false;  // the last byte handed over from the line was a CR
    bool endPending = false; // the input ended after the buffered bytes
    DWORD lineMode = 0;      // the input mode in which the current line began

    // Fills the empty buffer: 1 or more bytes, 0 at the end of input, -1
    // on a failing read. A terminal is read in the mode the line began in
    // until the line's LF is there (Ctrl+D in the middle of a line hands
    // over its start early), the buffer is full, or the input ends.
    int64_t Fill() {
        start = 0;
        end = 0;
        if (!Source::IsTerminal()) {
            const int64_t r = Source::Read(buffer, fillSize, lineMode);
            end = r > 0 ? static_cast<DWORD>(r) : 0;
            return r;
        }
        int64_t r;
        do {
            r = Source::Read(buffer + end, fillSize - end, lineMode);
            if (r > 0)
                end += static_cast<DWORD>(r);
        } while (r > 0 && buffer[end - 1] != '\n' && end < fillSize);
        if (end == 0)
            return r;
        if (r == 0)
            endPending = true;
        return static_cast<int64_t>(end);
    }

    // Copies the bytes at `from` before the first LF among `count` to `to`
    // and returns their number: the LF's offset, or `count` when there is
    // none. One pass: each byte is looked at once, as it is copied.
    static DWORD CopyToLF(unsigned char *to, const unsigned char *from, DWORD count) {
        DWORD i = 0;
        for (; i < count && from[i] != '\n'; ++i)
            to[i] = from[i];
        return i;
    }

    static void Copy(unsigned char *to, const unsigned char *from, DWORD count) {
        for (DWORD i = 0; i < count; ++i)
            to[i] = from[i];
    }

    // Hands over bytes of the current line, at most `count`. The line ends
    // at its LF, which goes out as CR LF unless a CR came just before it.
    // With `wholeLine` the read waits for the line's end or for `count`
    // bytes; without it, it returns once a byte is there.
    int64_t ServeLine(unsigned char *out, DWORD count, DWORD mode, bool wholeLine) {
        DWORD n = 0;
        if (pendingLF) {
            pendingLF = false;
            inLine = false;
            out[n++] = '\n';
            return static_cast<int64_t>(n);
        }
        while (n < count) {
            if (start == end) {
                // A line that ended at the end of input goes over as it
                // stands; the next read that starts no line gets the end.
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
                    lineMode = mode;
                const int64_t r = Fill();
                if (r < 0)
                    return n > 0 ? static_cast<int64_t>(n) : -1;
                if (r == 0)
                    endPending = true;
                continue;
            }
            // The bytes before the line's LF, as many as there are
            // buffered and fit, go over as they are, copied as the LF is
            // looked for.
            const unsigned char *from = buffer + start;
            const DWORD buffered = end - start;
            const DWORD room = count - n;
            const DWORD scan = buffered < room ? buffered : room;
            const DWORD run = CopyToLF(out + n, from, scan);
            if (run > 0) {
                n += run;
                start += run;
                inLine = true;
                lastWasCR = from[run - 1] == '\r';
            }
            if (run == scan)
                continue;
            // The LF, found within the room left: it goes out as CR LF
            // unless a CR came just before it.
            ++start;
            if (!lastWasCR) {
                out[n++] = '\r';
                if (n == count) {
                    pendingLF = true;
                    inLine = true;
                    lastWasCR = false;
                    return static_cast<int64_t>(n);
                }
            }
            out[n++] = '\n';
            inLine = false;
            lastWasCR = false;
            return static_cast<int64_t>(n);
        }
        return static_cast<int64_t>(n);
    }

    // With line input off and no line under way: whatever bytes are there,
    // as they are. A terminal is read directly, in the mode set, for no
    // more than was asked, so that nothing typed ahead is taken from its
    // line editing.
    int64_t ServeBytes(unsigned char *out, DWORD count, DWORD mode) {
        if (start == end) {
            if (endPending) {
                endPending = false;
                return 0;
            }
            if (Source::IsTerminal())
                return Source::Read(out, count, mode);
            const int64_t r = Fill();
            if (r <= 0)
                return r;
        }
        const DWORD buffered = end - start;
        const DWORD n = buffered < count ? buffered : count;
        Copy(out, buffer + start, n);
        start += n;
        return static_cast<int64_t>(n);
    }
};

} // namespace console_lines

#endif
