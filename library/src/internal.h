// What the library's operations share: the kernel services, the console
// handles and the console write, and the library's own entry points for
// its calls between operations.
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

// The line break the library writes: CR LF.
inline constexpr char lineBreak[] = "\r\n";

// The most bytes one console read or write takes: its count is 32 bits.
const uint64_t maxConsoleCount = 0xFFFFFFFFu;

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
// first use and writes the `length` bytes at `text` in one console write
// (a text of 4 GiB or more, in as many as it needs). The number output,
// which knows how long its text is, writes through it.
inline void WriteText(const char *text, uint64_t length) {
    if (consoleReady == 0)
        OpenConsoleHandles();
    if (length <= maxConsoleCount)
        WriteConsoleA(outputHandle, text, static_cast<DWORD>(length), &charsWritten, nullptr);
    else
        WriteLong(text, length);
}

// One console read of at most `capacity` bytes (1 to maxConsoleCount)
// into `buffer`, obtaining the handles on first use: the number of bytes
// read, 0 at the end of input or when the read fails. GetLine's read;
// integer input makes it itself, so that the usual line, which ends in
// its LF, is looked at only once.
inline uint64_t ReadInput(char *buffer, uint64_t capacity) {
    if (consoleReady == 0)
        OpenConsoleHandles();
    DWORD reported = 0;
    ReadConsoleA(inputHandle, buffer, static_cast<DWORD>(capacity), &reported, nullptr);
    return reported < capacity ? reported : capacity;
}

// Makes the `count` bytes that ReadInput stored in `buffer` (of at most
// `capacity`) the line GetLine gives: cut at its first LF and at a CR
// before it, NUL-terminated; in line input the rest of a line too long
// for the buffer is read and thrown away. Returns the line's length.
uint64_t EndLine(uint64_t count, uint64_t capacity, char *buffer);

// True exactly for the bytes "0" to "9"; the public IsDecimalDigit is this
// test. Inline, so that integer input's digit loop makes no call per digit.
inline bool IsDecimalDigit(char ch) {
    return static_cast<unsigned char>(static_cast<unsigned char>(ch) - '0') <= 9;
}

} // namespace console_detail

CONSOLE_HIDDEN_END

#endif
