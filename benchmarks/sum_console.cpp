// Sums integers piped in one per line, with the library: the first line
// gives how many follow. Writes the sum and a line break.
#include "console.h"

int main() {
    const int64_t count = GetSigned64().value;
    int64_t sum = 0;
    for (int64_t i = 0; i < count; ++i)
        sum += GetSigned64().value;
    PutSigned64(sum);
    PutNewline();
    return 0;
}
