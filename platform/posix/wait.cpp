// Waiting for a stream that was made non-blocking.
#include "stand_in.h"

#include <poll.h>

namespace console_stand_in {

bool WaitUntilReady(int fd, short events) {
    struct pollfd stream = {fd, events, 0};
    int r;
    do
        r = poll(&stream, 1, -1);
    while (r < 0 && errno == EINTR);
    return r > 0;
}

} // namespace console_stand_in
