/* The chief header as C11: a C program calls the library, links, and reads
 * GetSigned64's result, the one structure of the interface, as C lays it
 * out. Standard input is a file of the lines below, written first. */
#include "console.h"

#include <stdio.h>

static const struct {
    const char *line;
    int64_t value;
    bool errorFlag;
} cases[] = {
    {"-42", -42, false}, {"9223372036854775807", INT64_MAX, false},
    {"+", 0, true},      {"9223372036854775808", 0, true},
    {"", 0, false},
};
enum { caseCount = sizeof cases / sizeof cases[0] };

int main(void) {
    char copy[8];
    TextCopy("abc", copy);
    if (TextLength(copy) != 3 || TextCompare(copy, "abc") != 0 || !IsDecimalDigit('7'))
        return 1;
    if (RandomBelow(1) != 0)
        return 2;

    const char *input = "c_header_test.input";
    FILE *file = fopen(input, "w");
    if (file == NULL)
        return 3;
    for (int i = 0; i < caseCount; ++i)
        fprintf(file, "%s\n", cases[i].line);
    if (fclose(file) != 0 || freopen(input, "r", stdin) == NULL)
        return 3;
    for (int i = 0; i < caseCount; ++i) {
        const Signed64Result result = GetSigned64();
        if (result.value != cases[i].value || result.errorFlag != cases[i].errorFlag) {
            fprintf(stderr, "line \"%s\": value %lld, errorFlag %d; expected %lld, %d\n",
                    cases[i].line, (long long)result.value, result.errorFlag,
                    (long long)cases[i].value, cases[i].errorFlag);
            return 4;
        }
    }
    remove(input);
    return 0;
}
