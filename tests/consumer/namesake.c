/* A program with a function of its own that has the name of a library
 * operation, and that calls an operation of the library that uses the
 * library's one of that name. Compiled with -DOWN_<name> for one of the
 * cases below. The program never calls its namesake itself: only a call of
 * the library's could reach it, and none may. So the program either fails
 * to link, with an error that names the clash, or shows what the library
 * does without the namesake. It reads at most one line, before it writes
 * anything, ends its output with a line break and exits with status 0. */
#include "console.h"

#include "console_kernel.h"

/* Each namesake does something that the library's operation does not, so
 * that a call of the library's reaching it would show. */
#if defined(OWN_GetLine)
uint64_t GetLine(uint64_t maxChars, char *buffer) {
    (void)maxChars;
    buffer[0] = '7';
    buffer[1] = '\0';
    return 1;
}

static void Run(void) {
    PutSigned64(GetSigned64().value);
}
#elif defined(OWN_TextLength)
uint64_t TextLength(const char *text) {
    (void)text;
    return 1;
}

static void Run(void) {
    PutText("text");
}
#elif defined(OWN_PutText)
void PutText(const char *text) {
    (void)text;
}

/* A bad line, whose message is text output. */
static void Run(void) {
    (void)GetSigned64();
    PutSigned64(-42);
    PutHex32(255);
}
#elif defined(OWN_PutHexSized)
void PutHexSized(uint64_t value, uint64_t size) {
    (void)value;
    (void)size;
}

static void Run(void) {
    PutHex64(255);
}
#elif defined(OWN_NextRandom)
uint64_t NextRandom(void) {
    return 5;
}

static void Run(void) {
    PutSigned64((int64_t)RandomBelow(1000));
}
#else
#error "which namesake? -DOWN_<name>"
#endif

/* The line break is written by the console service itself: PutNewline
 * would bring in the library's PutText, which is a namesake in one case. */
static void EndLine(void) {
    DWORD written;
    WriteConsoleA(GetStdHandle(STD_OUTPUT_HANDLE), "\r\n", 2, &written, 0);
}

int main(void) {
    Run();
    EndLine();
    return 0;
}
