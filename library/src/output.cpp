// Text output.
#include "internal.h"

using console_detail::lineBreak;
using console_detail::WriteText;

extern "C" void PutText(const char *text) {
    // The length stops before the NUL, so it is not written.
    WriteText(text, console_detail::TextLength(text));
}

extern "C" void PutNewline(void) {
    // Length 2 leaves out the array's NUL.
    WriteText(lineBreak, 2);
}
