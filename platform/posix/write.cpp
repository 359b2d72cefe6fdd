// Console output: all the bytes, in as many write calls as it takes. A
// non-blocking stream is waited for. A reader that has gone away ends the
// process with status 141, whatever SIGPIPE's disposition, as the Windows
// stream services do; any other failing write is reported and the program
// carries on.
#include "stand_in.h"

#include "broken_pipe.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

using namespace console_stand_in;

namespace console_stand_in {

DWORD outputColumn;

} // namespace console_stand_in

namespace {

bool outputChecked;
bool inEscape; // within an escape sequence, which takes no room on the screen

// Follows the column of the screen's last line through `count` bytes
// written to a terminal: a byte of a UTF-8 character's tail, a control
// character and an escape sequence take no column.
void FollowColumn(const unsigned char *p, DWORD count) {
    DWORD column = outputColumn;
    for (DWORD i = 0; i < count; ++i) {
        const unsigned char c = p[i];
        if (inEscape) {
            if (c >= 0x40 && c <= 0x7E && c != '[')
                inEscape = false;
        } else if (c == '\n' || c == '\r') {
            column = 0;
        } else if (c == 0x1B) {
            inEscape = true;
        } else if (c == '\b') {
            column -= column > 0;
        } else if (c == '\t') {
            column = (column / 8 + 1) * 8;
        } else if (c >= 0x20 && c != 0x7F && (c & 0xC0) != 0x80) {
            ++column;
        }
    }
    outputColumn = column;
}

} // namespace

extern "C" BOOL WriteConsoleA(HANDLE console, const void *bytes, DWORD count, LPDWORD written,
                              void *) {
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    DWORD done = 0;
    BOOL ok = console == &outputStream;
    if (ok && !outputChecked) {
        outputChecked = true;
        outputStream.isTerminal = isatty(outputStream.fd) == 1;
    }
    // An empty text is still one write call, like every other text.
    while (ok) {
        const ssize_t r = write(outputStream.fd, p + done, count - done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            WaitUntilReady(outputStream.fd, POLLOUT))
            continue;
        if (r < 0 && errno == EPIPE)
            ExitProcess(console_lines::brokenPipeStatus);
        if (r < 0 || (r == 0 && count != done))
            ok = FALSE;
        else if ((done += static_cast<DWORD>(r)) == count)
            break;
    }
    if (outputStream.isTerminal)
        FollowColumn(p, done);
    if (written != nullptr)
        *written = done;
    return ok;
}
