// Console output: all the bytes, in as many write calls as it takes. A
// non-blocking stream is waited for. A reader that has gone away ends the
// process with status 141, whatever SIGPIPE's disposition, as the Windows
// stream services do; any other failing write is reported and the program
// carries on.
#include "column.h"
#include "stand_in.h"

#include "broken_pipe.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

using namespace console_stand_in;

namespace {

bool outputChecked;
ColumnTracker outputColumn;

} // namespace

namespace console_stand_in {

DWORD OutputColumn() {
    return outputColumn.column;
}

void SetOutputColumn(DWORD column) {
    outputColumn.column = column;
}

} // namespace console_stand_in

extern "C" BOOL WriteConsoleA(HANDLE console, const void *bytes, DWORD count, LPDWORD written,
                              void *) {
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    DWORD done = 0;
    // Standard error takes the bytes as they are.
    Stream *stream = console == &errorStream ? &errorStream : &outputStream;
    BOOL ok = console == &outputStream || console == &errorStream;
    if (ok && stream == &outputStream && !outputChecked) {
        outputChecked = true;
        outputStream.isTerminal = isatty(outputStream.fd) == 1;
    }
    // An empty text is still one write call, like every other text.
    while (ok) {
        const ssize_t r = Retrying(stream->fd, POLLOUT,
                                   [&] { return write(stream->fd, p + done, count - done); });
        if (r < 0 && errno == EPIPE)
            ExitProcess(console_lines::brokenPipeStatus);
        if (r < 0 || (r == 0 && count != done))
            ok = FALSE;
        else if ((done += static_cast<DWORD>(r)) == count)
            break;
    }
    if (stream == &outputStream && outputStream.isTerminal)
        outputColumn.Follow(p, done);
    if (written != nullptr)
        *written = done;
    return ok;
}
