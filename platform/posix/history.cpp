// The history of typed lines (history.h).
#include "history.h"

namespace console_stand_in {

namespace {

// Keeps the lines packed end to end, with their lengths in a parallel array; used is the sum of
// those lengths. New lines go in at the end, and room is made by dropping lines from the front and
// sliding the rest down.
unsigned char storage[historyBytes]; // the lines one after another, oldest first
DWORD lengths[historyLines];
DWORD lineCount;
DWORD used;

// Copies upwards, so the ranges may overlap when `to` lies below `from`, as in DropOldest.
void MoveBytes(unsigned char *to, const unsigned char *from, DWORD count) {
    for (DWORD i = 0; i < count; ++i)
        to[i] = from[i];
}

void DropOldest() {
    const DWORD first = lengths[0];
    MoveBytes(storage, storage + first, used - first);
    used -= first;
    for (DWORD i = 1; i < lineCount; ++i)
        lengths[i - 1] = lengths[i];
    --lineCount;
}

bool SameAsNewest(const unsigned char *line, DWORD length) {
    if (lineCount == 0 || lengths[lineCount - 1] != length)
        return false;
    const unsigned char *newest = storage + used - length;
    for (DWORD i = 0; i < length; ++i)
        if (newest[i] != line[i])
            return false;
    return true;
}

} // namespace

void HistoryAdd(const unsigned char *line, DWORD length) {
    // Refusing a line longer than the whole storage also guarantees that the loop below ends
    // before the history is empty.
    if (length == 0 || length > historyBytes || SameAsNewest(line, length))
        return;
    // With 32000 bytes used, 768 are free: a line of 1000 drops old ones first.
    while (lineCount == historyLines || historyBytes - used < length)
        DropOldest();
    MoveBytes(storage + used, line, length);
    used += length;
    lengths[lineCount++] = length;
}

void HistoryClear() {
    lineCount = 0;
    used = 0;
}

DWORD HistoryCount() {
    return lineCount;
}

// `index` must be below HistoryCount(). The pointer leads into the storage, so a later HistoryAdd
// may move or overwrite the line.
const unsigned char *HistoryLine(DWORD index, DWORD *length) {
    DWORD offset = 0;
    for (DWORD i = 0; i < index; ++i)
        offset += lengths[i];
    *length = lengths[index];
    return storage + offset;
}

} // namespace console_stand_in
