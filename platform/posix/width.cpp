// The columns of a character: a binary search of the sorted ranges of code
// points that take 0 or 2 columns; any other takes 1.
#include "width.h"

namespace console_stand_in {

namespace {

struct Range {
    uint32_t first;
    uint32_t last;
    unsigned columns;
};

const Range ranges[] = {
#include "width_table.inc"
};

} // namespace

unsigned CharacterColumns(uint32_t codePoint) {
    unsigned low = 0, high = sizeof ranges / sizeof ranges[0];
    while (low < high) {
        const unsigned middle = low + (high - low) / 2;
        if (codePoint < ranges[middle].first)
            high = middle;
        else if (codePoint > ranges[middle].last)
            low = middle + 1;
        else
            return ranges[middle].columns;
    }
    return 1;
}

} // namespace console_stand_in
