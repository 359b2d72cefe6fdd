// Internal declarations shared by the library's source files.
//
// The kernel services come from the platform's own headers on Windows and
// from the POSIX stand-in everywhere else (console_kernel.h chooses).
#ifndef CONSOLE_INTERNAL_H
#define CONSOLE_INTERNAL_H

#include "console_kernel.h"

#include "console.h"

#include "compiler.h"

// Nothing here is part of the interface.
CONSOLE_HIDDEN_BEGIN

namespace console_detail {

// The library's own operations, for its calls between them. The public
// operations are global names that a program may define as well, and a
// call that went by the public name would then reach the program's
// function. A C program cannot define these names. Each is defined in the
// same file as its public operation, which calls it: wherever the library
// needs one, the public operation comes along, and a namesake of it in the
// program fails to link with an error that names the clash instead of
// taking the library's place.
uint64_t GetLine(uint64_t maxChars, char *buffer);
uint64_t TextLength(const char *text);
void PutHexSized(uint64_t value, uint64_t size);
uint64_t NextRandom();

// Console handles, obtained at the first console operation.
extern unsigned char consoleReady;
extern HANDLE inputHandle;
extern HANDLE outputHandle;

// Obtains both standard handles and sets consoleReady.
void OpenConsoleHandles();

// The slot each console write reports its count in. Nothing reads it.
extern DWORD charsWritten;

// Writes a text of 4 GiB or more, in pieces the console takes.
void WriteLong(const char *text, uint64_t length);

// PutText of a text whose length is already known: obtains the handles on
// first use and writes the `length` bytes at `text` in one console write.
// The number output, which knows how long its text is, writes through it;
// it is inline so that their only call is the console write.
inline void WriteText(const char *text, uint64_t length) {
    if (consoleReady == 0)
        OpenConsoleHandles();
    if (length <= 0xFFFFFFFFu)
        WriteConsoleA(outputHandle, text, static_cast<DWORD>(length), &charsWritten, nullptr);
    else
        WriteLong(text, length);
}

// Reads and throws away the rest of a line too long for GetLine's buffer
// (line_input.cpp).
void DiscardRestOfLine();

// GetLine's work: one console read of the line into `buffer`, which holds
// `maxChars` bytes (1 or more), cut at its first LF and at a CR before it,
// NUL-terminated; the rest of a line too long for the buffer is read and
// thrown away. Returns the length of the text. Inline, so that integer
// input, which reads its lines into a buffer of a known size, makes no
// call but the console read for a line that fits.
inline uint64_t ReadLine(uint64_t maxChars, char *buffer) {
    if (consoleReady == 0)
        OpenConsoleHandles();
    const DWORD capacity = maxChars > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(maxChars);
    DWORD reported = 0;
    ReadConsoleA(inputHandle, buffer, capacity, &reported, nullptr);
    const uint64_t count = reported < capacity ? reported : capacity;

    // End of input: an empty text, as the count says.
    if (count == 0) {
        buffer[0] = '\0';
        return 0;
    }

    // The line fitted: it ends at its first LF, and at the CR before it.
    // A console read ends with the line's LF, so the loop looks for one
    // before the last byte and ends, as a rule, on the count alone.
    const uint64_t last = count - 1;
    uint64_t i = 0;
    while (i != last && buffer[i] != '\n')
        ++i;
    if (buffer[i] == '\n') {
        const uint64_t length = (i != 0 && buffer[i - 1] == '\r') ? i - 1 : i;
        buffer[length] = '\0';
        return length;
    }

    // A last line with no line break, shorter than the buffer: kept whole.
    if (count < capacity) {
        buffer[count] = '\0';
        return count;
    }

    // The buffer is full and the line goes on: keep what fits before the
    // NUL and discard the rest.
    buffer[capacity - 1] = '\0';
    DiscardRestOfLine();
    return capacity - 1;
}

// True exactly for the bytes "0" to "9"; the public IsDecimalDigit is this
// test. Inline, so that integer input's digit loop makes no call per digit.
inline bool IsDecimalDigit(char ch) {
    return static_cast<unsigned char>(static_cast<unsigned char>(ch) - '0') <= 9;
}

} // namespace console_detail

CONSOLE_HIDDEN_END

#endif
