// The checked entries of the fifteen operations: each checks its caller's
// side of the contract at the call (the stack's alignment, the direction
// flag, the addresses of texts and buffers) and then jumps to the
// operation itself, which the checked build compiles under the name
// console_unchecked_<name>. A broken rule is reported by
// console_check_report and ends the process.
#ifndef CONSOLE_CHECKED_H
#define CONSOLE_CHECKED_H

#include <stdint.h>

// The fifteen operations, once:
//   X(name, addresses, first, pass first, second, pass second).
// `addresses` says which arguments are addresses that must not be 0:
//   NONE   none;
//   FIRST  the first argument;
//   BOTH   the first and the second;
//   BUFFER the second, when the first (a capacity) is not 0;
//   RESULT the address for the result of 16 bytes, which the Microsoft x64
//          convention passes as a hidden first argument (the System V one
//          returns it in registers: nothing to check there).
// `first` and `second` say, for a learner, what the address in that
// argument is of; `pass ...` what to pass instead of 0.
// The build reads the names from this list (library/CMakeLists.txt): each
// operation starts a line of its own.
#define CONSOLE_CHECKED_OPERATIONS(X)                                                              \
    X(PutText, FIRST, "the text's address", "the address of a NUL-terminated text", "", "")        \
    X(PutNewline, NONE, "", "", "", "")                                                            \
    X(PutSigned64, NONE, "", "", "", "")                                                           \
    X(PutHexSized, NONE, "", "", "", "")                                                           \
    X(PutHex32, NONE, "", "", "", "")                                                              \
    X(PutHex64, NONE, "", "", "", "")                                                              \
    X(GetLine, BUFFER, "", "", "the buffer's address",                                             \
      "the address of a buffer of that many bytes, or a capacity of 0")                            \
    X(GetSigned64, RESULT, "the result's address",                                                 \
      "the address of 16 bytes for the value and the error flag", "", "")                          \
    X(TextLength, FIRST, "the text's address", "the address of a NUL-terminated text", "", "")     \
    X(TextCopy, BOTH, "the source text's address", "the address of a NUL-terminated text",         \
      "the target's address", "the address of room for the text and its NUL")                      \
    X(TextCompare, BOTH, "the first text's address", "the address of a NUL-terminated text",       \
      "the second text's address", "the address of a NUL-terminated text")                         \
    X(IsDecimalDigit, NONE, "", "", "", "")                                                        \
    X(NextRandom, NONE, "", "", "", "")                                                            \
    X(RandomBelow, NONE, "", "", "", "")                                                           \
    X(SeedFromClock, NONE, "", "", "", "")

// The rules, as the entries pass them to the report.
#define CONSOLE_RULE_STACK 1       // value: RSP at the call
#define CONSOLE_RULE_DIRECTION 2   // value: none
#define CONSOLE_RULE_FIRST_NULL 3  // value: none
#define CONSOLE_RULE_SECOND_NULL 4 // value: the first argument

#define CONSOLE_CHECKED_TEXT(x) #x
#define CONSOLE_CHECKED_STRING(x) CONSOLE_CHECKED_TEXT(x)

extern "C" {

// Writes the one line that names the operation whose entry is at `entry`,
// the broken `rule` and the `value` seen, with the registers of the
// platform's convention (`first` and `second`: the first two arguments'),
// to standard error, and ends the process with CONSOLE_CHECK_FAILED_STATUS.
[[noreturn]] void console_check_report(const void *entry, uint64_t rule, uint64_t value,
                                       const char *first, const char *second);

// Called by the entries on a stack they have aligned: the report with
// this platform's registers.
[[noreturn]] void console_check_stop(const void *entry, uint64_t rule, uint64_t value);
}

#endif
