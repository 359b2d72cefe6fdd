// Text output.
#include "internal.h"

using console_detail::WriteText;

namespace {

const char lineBreak[] = "\r\n";

} // namespace

extern "C" void PutText(const char *text) {
    WriteText(text, console_detail::TextLength(text));
}

extern "C" void PutNewline(void) {
    WriteText(lineBreak, 2);
}
