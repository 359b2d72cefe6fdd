// Standard handles.
#include "stand_in.h"

#include <unistd.h>

namespace console_stand_in {

// Hands out the addresses of three static streams as the standard handles, so repeated requests
// give the same handle.
Stream inputStream = {0, false};
Stream outputStream = {1, false};
Stream errorStream = {2, false};

} // namespace console_stand_in

using namespace console_stand_in;

extern "C" HANDLE GetStdHandle(DWORD nStdHandle) {
    if (nStdHandle == STD_INPUT_HANDLE) {
        // Asked anew at each request for input; the other two streams are returned unchanged.
        inputStream.isTerminal = isatty(inputStream.fd) == 1;
        return &inputStream;
    }
    if (nStdHandle == STD_OUTPUT_HANDLE)
        return &outputStream;
    if (nStdHandle == STD_ERROR_HANDLE)
        return &errorStream;
    return INVALID_HANDLE_VALUE;
}
