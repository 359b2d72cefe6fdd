// The calling convention of the program that calls the checked entries,
// as the build chose it (entries_<convention>_<format>.cpp).
#ifndef CONSOLE_CHECKED_CONVENTION_H
#define CONSOLE_CHECKED_CONVENTION_H

namespace console_checked {

struct Convention {
    // The Microsoft x64 convention: arguments in RCX, RDX, 32 bytes of
    // shadow space, a 16-byte result through an address in RCX, RSI, RDI
    // and XMM6-XMM15 kept. Else System V: arguments in RDI, RSI, RSI and
    // RDI and every XMM register free for the procedure.
    bool microsoft;
};

} // namespace console_checked

extern "C" const console_checked::Convention console_checked_convention;

#endif
