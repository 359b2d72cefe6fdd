/* operations.h - the library's public operations, listed once.
 *
 * Everything that names the operations one by one is made from this list
 * or checked against it when the project is configured
 * (cmake/ConsoleOperations.cmake): the checked library's entries and its
 * messages, the names the checked build renames, the declarations of
 * console.h and of the include files for assembly, and the archive and
 * test checks. A new operation starts here.
 *
 *   X(name, result, first, second, console)
 *
 * `result` is what the operation gives back, `first` and `second` what its
 * two arguments are (NONE where it takes fewer), as the checked library
 * checks and shows them:
 *   VOID     nothing
 *   TEXT     the address of a NUL-terminated text it reads
 *   SOURCE   the same, the source of a copy (its target is TARGET)
 *   TARGET   the address of room for the copy of the first argument
 *   CAPACITY a capacity in bytes (GetLine's; the buffer is BUFFER)
 *   BUFFER   the address of a buffer of the first argument's capacity
 *   SIGNED   a signed 64-bit value
 *   HEX      a value written in hexadecimal
 *   SIZE     an operand size in bytes
 *   BYTE     one byte
 *   BOUND    the bound of a random value (0: none)
 *   COUNT    a count of bytes
 *   ORDER    a comparison's order (negative, 0, positive)
 *   BOOL     true or false
 *   RANDOM   a pseudo-random value
 *   BELOW    a pseudo-random value below the bound
 *   RESULT   Signed64Result: the value and the error flag; in the
 *            Microsoft x64 convention written through an address that the
 *            caller passes in RCX, ahead of the arguments
 * `console` is what it does with the console: NONE, OUTPUT (writes to
 * standard output), INPUT (reads standard input), or BOTH (reads, and
 * writes its messages).
 * Each operation starts a line of its own (the build reads the names). */
#ifndef CONSOLE_OPERATIONS_H
#define CONSOLE_OPERATIONS_H

#define CONSOLE_OPERATIONS(X)                                                                      \
    X(PutText, VOID, TEXT, NONE, OUTPUT)                                                           \
    X(PutNewline, VOID, NONE, NONE, OUTPUT)                                                        \
    X(PutSigned64, VOID, SIGNED, NONE, OUTPUT)                                                     \
    X(PutHexSized, VOID, HEX, SIZE, OUTPUT)                                                        \
    X(PutHex32, VOID, HEX, NONE, OUTPUT)                                                           \
    X(PutHex64, VOID, HEX, NONE, OUTPUT)                                                           \
    X(GetLine, COUNT, CAPACITY, BUFFER, INPUT)                                                     \
    X(GetSigned64, RESULT, NONE, NONE, BOTH)                                                       \
    X(TextLength, COUNT, TEXT, NONE, NONE)                                                         \
    X(TextCopy, VOID, SOURCE, TARGET, NONE)                                                        \
    X(TextCompare, ORDER, TEXT, TEXT, NONE)                                                        \
    X(IsDecimalDigit, BOOL, BYTE, NONE, NONE)                                                      \
    X(NextRandom, RANDOM, NONE, NONE, NONE)                                                        \
    X(RandomBelow, BELOW, BOUND, NONE, NONE)                                                       \
    X(SeedFromClock, VOID, NONE, NONE, NONE)

#endif
