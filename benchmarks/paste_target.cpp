// The program a paste goes into: LINES reads of GetLine(5), each after a
// prompt, as a program that asks for one short answer after another. At
// the end it writes how many lines it read that were not empty.
#include "console.h"

#include <stdlib.h>

int main(int argc, char **argv) {
    const long lines = argc > 1 ? atol(argv[1]) : 2000;
    long kept = 0;
    char text[6];
    for (long i = 0; i < lines; ++i) {
        PutText("> ");
        kept += GetLine(5, text) > 0;
    }
    PutText("kept ");
    PutSigned64(kept);
    PutNewline();
    return 0;
}
