// Console output: all the bytes, in as many write calls as it takes. A
// non-blocking stream is waited for; a reader that has gone away raises
// SIGPIPE, which ends the process unless the program says otherwise.
#include "stand_in.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

using namespace console_stand_in;

extern "C" BOOL WriteConsoleA(HANDLE console, const void *bytes, DWORD count, LPDWORD written,
                              void *) {
    const char *p = static_cast<const char *>(bytes);
    DWORD done = 0;
    BOOL ok = console == &outputStream;
    // An empty text is still one write call, like every other text.
    while (ok) {
        const ssize_t r = write(outputStream.fd, p + done, count - done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            WaitUntilReady(outputStream.fd, POLLOUT))
            continue;
        if (r < 0 || (r == 0 && count != done))
            ok = FALSE;
        else if ((done += static_cast<DWORD>(r)) == count)
            break;
    }
    if (written != nullptr)
        *written = done;
    return ok;
}
