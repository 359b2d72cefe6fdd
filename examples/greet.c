/* A program with no C runtime: the system starts it at GreetEntry, with
 * nothing run before, and it ends through ExitProcess. It greets the user
 * and reads two lines into a buffer of 8 bytes: 7 bytes of text and the NUL.
 * A longer line is cut to its first 7 bytes and the rest of it is
 * thrown away, so the second question gets a fresh line.
 *
 *   Hello! What is your name? Bartholomew
 *   Nice to meet you, Barthol.
 *   Kept +7 bytes; there is room for +7.
 *   Where do you live? Rome
 *   Rome is a fine place.
 */
#include "console.h"

#include "console_kernel.h"

/* The entry's attributes (the stack's alignment, no return) come from
 * console_kernel.h. */
CONSOLE_ENTRY_POINT void GreetEntry(void) {
    char answer[8];

    PutText("Hello! What is your name? ");
    const uint64_t kept = GetLine(sizeof answer, answer);
    PutText("Nice to meet you, ");
    PutText(answer);
    PutText(".");
    PutNewline();
    PutText("Kept ");
    PutSigned64((int64_t)kept);
    PutText(" bytes; there is room for ");
    PutSigned64((int64_t)sizeof answer - 1);
    PutText(".");
    PutNewline();

    PutText("Where do you live? ");
    GetLine(sizeof answer, answer);
    PutText(answer);
    PutText(" is a fine place.");
    PutNewline();

    ExitProcess(0);
}
