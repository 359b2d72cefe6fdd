// Console input modes. On a terminal a mode becomes settings only while a
// read in it waits (terminal.cpp); setting one is only a value.
#include "stand_in.h"

namespace console_stand_in {

DWORD inputMode = startMode;

} // namespace console_stand_in

using namespace console_stand_in;

extern "C" BOOL GetConsoleMode(HANDLE console, LPDWORD mode) {
    if (console != &inputStream || mode == nullptr)
        return FALSE;
    *mode = inputMode;
    return TRUE;
}

extern "C" BOOL SetConsoleMode(HANDLE console, DWORD mode) {
    if (console != &inputStream)
        return FALSE;
    inputMode = mode;
    return TRUE;
}
