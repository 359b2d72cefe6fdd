// Standard handles.
#include "stand_in.h"

#include <signal.h>
#include <unistd.h>

namespace console_stand_in {

Stream inputStream = {0, false};
Stream outputStream = {1, false};

} // namespace console_stand_in

using namespace console_stand_in;

namespace {

// A closed pipe makes a write fail, as on the console, instead of ending
// the process. A handler of the program's own is kept.
void IgnoreBrokenPipe() {
    struct sigaction current;
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
    }
}

} // namespace

extern "C" HANDLE GetStdHandle(DWORD nStdHandle) {
    if (nStdHandle == STD_INPUT_HANDLE) {
        inputStream.isTerminal = isatty(inputStream.fd) == 1;
        return &inputStream;
    }
    if (nStdHandle == STD_OUTPUT_HANDLE) {
        IgnoreBrokenPipe();
        return &outputStream;
    }
    return INVALID_HANDLE_VALUE;
}
