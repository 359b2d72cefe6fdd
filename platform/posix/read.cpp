// Console input: the shared line discipline over standard input. A
// non-blocking stream is waited for; a terminal's settings follow the
// input mode only while a read in that mode waits on it.
#include "stand_in.h"

#include "line_discipline.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace console_stand_in;

namespace {

struct StandardInput {
    static int64_t Read(unsigned char *to, DWORD count) {
        for (;;) {
            const ssize_t r = read(inputStream.fd, to, count);
            if (r >= 0)
                return r;
            if (errno == EINTR)
                continue;
            if ((errno != EAGAIN && errno != EWOULDBLOCK) ||
                !WaitUntilReady(inputStream.fd, POLLIN))
                return -1;
        }
    }

    static bool IsTerminal() {
        return inputStream.isTerminal;
    }

    static void UseMode(DWORD mode) {
        UseTerminalMode(mode);
    }

    // Most lines are short: their LF is found among the first 16 bytes at
    // once, with no call; memchr looks at the rest.
    static const unsigned char *FindLF(const unsigned char *from, DWORD count) {
#if defined(__SSE2__)
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from));
        unsigned lfs =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
        if (count < 16)
            lfs &= (1u << count) - 1;
        if (lfs != 0)
            return from + __builtin_ctz(lfs);
        if (count <= 16)
            return nullptr;
        return static_cast<const unsigned char *>(memchr(from + 16, '\n', count - 16));
#else
        return static_cast<const unsigned char *>(memchr(from, '\n', count));
#endif
    }

    // A short line is copied with no call, in two moves of a fixed size
    // that overlap where it is shorter than both; memcpy copies the rest.
    static void Copy(unsigned char *to, const unsigned char *from, DWORD count) {
        if (count >= 8 && count <= 16) {
            memcpy(to, from, 8);
            memcpy(to + count - 8, from + count - 8, 8);
        } else if (count >= 4 && count < 8) {
            memcpy(to, from, 4);
            memcpy(to + count - 4, from + count - 4, 4);
        } else if (count > 0 && count < 4) {
            to[0] = from[0];
            to[count / 2] = from[count / 2];
            to[count - 1] = from[count - 1];
        } else {
            memcpy(to, from, count);
        }
    }
};

console_lines::LineDiscipline<StandardInput> lines;

// Every read that is not a whole buffered line: kept out of line, so that
// ReadConsoleA's usual case makes no room for it.
__attribute__((noinline)) BOOL ReadAny(HANDLE console, void *bytes, DWORD count, LPDWORD read) {
    if (read != nullptr)
        *read = 0;
    if (console != &inputStream)
        return FALSE;
    if (count == 0)
        return TRUE;
    const int64_t r = lines.Read(static_cast<unsigned char *>(bytes), count, inputMode);
    if (r < 0)
        return FALSE;
    if (read != nullptr)
        *read = static_cast<DWORD>(r);
    return TRUE;
}

} // namespace

extern "C" BOOL ReadConsoleA(HANDLE console, void *bytes, DWORD count, LPDWORD read, void *) {
    if (console == &inputStream && read != nullptr) {
        const int64_t n =
            lines.ReadBufferedLine(static_cast<unsigned char *>(bytes), count, inputMode, 15);
        if (n > 0) {
            *read = static_cast<DWORD>(n);
            return TRUE;
        }
    }
    return ReadAny(console, bytes, count, read);
}
