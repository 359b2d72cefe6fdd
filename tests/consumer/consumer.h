/* What both consumer programs do, written once: name the language and its
 * standard, and the version of the library twice, as the build found it
 * (CONSUMER_PACKAGE_VERSION: the CMake package's, console.pc's or the
 * source tree's) and as the header says; read one integer, write it back
 * in decimal and hexadecimal, and end through ExitProcess with status 7,
 * so that the caller sees that the kernel services (or their POSIX
 * stand-in) were linked too. */
#ifndef CONSUMER_H
#define CONSUMER_H

#include "console.h"

#include "console_kernel.h"

#ifndef CONSUMER_PACKAGE_VERSION
#error "CONSUMER_PACKAGE_VERSION: the version under which the build found the library"
#endif

static void RunConsumer(const char *language, int64_t standard) {
    PutText(language);
    PutText(" ");
    PutSigned64(standard);
    PutNewline();
    PutText("console " CONSUMER_PACKAGE_VERSION ", header ");
    PutSigned64(CONSOLE_VERSION_MAJOR);
    PutText(".");
    PutSigned64(CONSOLE_VERSION_MINOR);
    PutText(".");
    PutSigned64(CONSOLE_VERSION_PATCH);
    PutNewline();
    PutText("number? ");
    const Signed64Result number = GetSigned64();
    PutSigned64(number.value);
    PutText(" = ");
    PutHex64((uint64_t)number.value);
    PutText(number.errorFlag ? " error" : " ok");
    PutNewline();
    ExitProcess(7);
}

#endif
