/* console.h - a small console library: text, line and number output, line
 * and signed 64-bit integer input, a 64-bit pseudo-random generator, and
 * operations on NUL-terminated byte texts.
 *
 * Every console operation talks to the console directly, with no buffering
 * layer: each output operation is exactly one console write, except a text
 * of 4 GiB or more, which goes out in as many writes of at most
 * 4294967295 bytes as it takes. The library's
 * state (console handles, counters, number buffers, generator state) is
 * static storage, so the library is not reentrant: call it from one thread
 * at a time. The console handles are obtained at the first console
 * operation; a program that calls none never asks for them.
 *
 * The console is the process's standard input and output. On Windows they
 * must be a console: redirected to a pipe or a file, output shows nothing
 * and input reads nothing (console::streams serves those too). On POSIX
 * hosts a stand-in serves a terminal, a pipe or a file alike.
 * docs/console.md says how the console behaves on each platform.
 *
 * Texts are NUL-terminated byte strings in the console's code page; a
 * length counts the bytes before the NUL, and every count and capacity
 * here is in bytes, not characters: in UTF-8 or another multibyte code
 * page a character may take several. A line break is CR LF (13, 10).
 * Output bytes go out as they are, with no translation. A failing console
 * write is not reported: the text is simply not shown.
 */
#ifndef CONSOLE_H
#define CONSOLE_H

/* The library's version, major.minor.patch. The build takes its version
 * from these lines, so the CMake package and console.pc say the same. */
#define CONSOLE_VERSION_MAJOR 0
#define CONSOLE_VERSION_MINOR 1
#define CONSOLE_VERSION_PATCH 0

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

/* CONSOLE_CALL: the calling convention of the operations, the platform's
 * own unless CONSOLE_MS_ABI asks for the Microsoft x64 convention
 * (console_call.h, installed beside this header). */
#include "console_call.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Text output --------------------------------------------------------
 */

/* Writes the bytes of `text` before its NUL to the console, unchanged, in
 * one console write; an empty text is a write of 0 bytes. An LF in the text
 * goes out as a bare LF: no CR is added. */
CONSOLE_CALL void PutText(const char *text);

/* Writes the line break CR LF (13, 10) in one console write. */
CONSOLE_CALL void PutNewline(void);

/* ---- Number output ------------------------------------------------------
 */

/* Writes `value` in decimal with a sign always in front: "+" for zero and
 * positive values, "-" for negative ones ("+0", "-9223372036854775808").
 * No blanks, no line break; one console write of 2 to 20 bytes. */
CONSOLE_CALL void PutSigned64(int64_t value);

/* Writes `value` as uppercase hexadecimal digits, zero-padded to a fixed
 * width chosen by the operand size `size` in bytes: 1 writes the low 8 bits
 * as 2 digits, 2 the low 16 bits as 4 digits, 4 the low 32 bits as 8
 * digits, and any other size all 64 bits as 16 digits. No prefix, no line
 * break; one console write. */
CONSOLE_CALL void PutHexSized(uint64_t value, uint64_t size);

/* PutHexSized(value, 4): the low 32 bits as 8 digits ("89ABCDEF"). */
CONSOLE_CALL void PutHex32(uint64_t value);

/* PutHexSized(value, 8): all 64 bits as 16 digits ("00000000DEADBEEF"). */
CONSOLE_CALL void PutHex64(uint64_t value);

/* ---- Console input ------------------------------------------------------
 */

/* Reads one typed line into `buffer`, which holds `maxChars` bytes, and
 * returns the number of bytes kept; the text ends with a NUL there.
 * Writes nothing itself (a terminal or console echoes what is typed). The
 * line ending (CR LF) is removed; a CR without its LF, leading and
 * trailing blanks, and every other byte stay as typed.
 * - A line that does not fit keeps its first `maxChars` - 1 bytes; the
 *   rest of it, through its line break, is read from the console and
 *   thrown away, so the next read starts at the next line. The cut may
 *   fall inside a character of several bytes (UTF-8), leaving only its
 *   first bytes at the end of the text. The console's input mode is set
 *   to 0 for the discarding and put back before the call returns. A
 *   result of `maxChars` - 1 does not tell whether the line was cut.
 * - With line input off (ENABLE_LINE_INPUT not in the input mode) keys
 *   come as they are typed and there is no typed line: nothing more is
 *   read and thrown away. The byte read into the buffer's last place, where
 *   the NUL goes, is lost as ever; what follows it waits for the next read.
 * - At end of input (no byte read) it returns 0 and the text is
 *   empty, as for an empty line. A last line with no line break is kept as
 *   it stands. A Windows console has no end of input.
 * - A `maxChars` of 0 returns 0 and touches neither the buffer nor the
 *   console. The console reads at most 4294967295 bytes at a time, so a
 *   larger capacity is used as that. */
CONSOLE_CALL uint64_t GetLine(uint64_t maxChars, char *buffer);

/* The result of GetSigned64: the value, and whether the line was bad. */
typedef struct Signed64Result {
    int64_t value;
    bool errorFlag;
} Signed64Result;

/* The capacity of the line buffer that GetSigned64 reads into: of a line,
 * at most CONSOLE_INTEGER_LINE_CAPACITY - 1 bytes are looked at. */
#define CONSOLE_INTEGER_LINE_CAPACITY 80

/* Reads one line (its first CONSOLE_INTEGER_LINE_CAPACITY - 1 bytes at
 * most; the rest is discarded) and converts it to a signed 64-bit integer:
 * blanks and tabs in front are skipped, one "+" or "-" may come next, then
 * the digits, which end at the first other byte; whatever follows is
 * ignored.
 * - An empty line, a line of only blanks and tabs, or end of input gives 0
 *   with errorFlag clear, and writes nothing. Once the input has ended
 *   every call gives that at once: a loop that asks again needs a way out
 *   on 0.
 * - No digit right after the optional sign: writes
 *   " <invalid signed integer format>" and CR LF, and gives 0 with
 *   errorFlag set.
 * - A value outside -9223372036854775808 .. 9223372036854775807: writes
 *   " <64-bit signed integer overflow>" and CR LF, and gives 0 with
 *   errorFlag set.
 * Nothing is retried: asking again is the caller's choice. */
CONSOLE_CALL Signed64Result GetSigned64(void);

/* ---- Texts --------------------------------------------------------------
 */

/* The number of bytes before the first NUL of `text`. */
CONSOLE_CALL uint64_t TextLength(const char *text);

/* Copies `source` with its NUL to `target`, one byte at a time from the
 * first. No bound is enforced and the size of `target` is not known to
 * it: `target` must have room for TextLength(source) + 1 bytes, or memory
 * after it is overwritten. A target below the source may overlap it; a
 * target inside the source, above its start, is not allowed. */
CONSOLE_CALL void TextCopy(const char *source, char *target);

/* Compares two texts byte by byte, bytes taken as unsigned values 0-255:
 * negative when `first` sorts before `second`, 0 when they are equal,
 * positive when it sorts after. A text that ends first sorts first. */
CONSOLE_CALL int TextCompare(const char *first, const char *second);

/* True exactly for the bytes "0" to "9" (48 to 57). */
CONSOLE_CALL bool IsDecimalDigit(char ch);

/* ---- Pseudo-random numbers ----------------------------------------------
 */

/* Steps the generator (state * 214013 + 2531011, modulo 2^64; the state is
 * 1 at load) and returns the new state rotated right by 8 bits. Without
 * seeding every run gives the same sequence. */
CONSOLE_CALL uint64_t NextRandom(void);

/* NextRandom() modulo `n`: a value from 0 to n - 1. An `n` of 0 is taken
 * as 2^64: the whole result of NextRandom() is returned. Every call steps
 * the generator once, also for n = 1. Unless `n` is a power of two, the
 * smaller values are very slightly more likely. */
CONSOLE_CALL uint64_t RandomBelow(uint64_t n);

/* Restarts the generator from the milliseconds (0-999) of the current UTC
 * time: one of only 1000 sequences, fine for games, not for secrets. */
CONSOLE_CALL void SeedFromClock(void);

/* ---- The checked library ----------------------------------------------
 */

/* The status with which the checked library (console::checked) ends a
 * process whose call broke a rule of the calling convention or passed
 * something other than an address where an address is wanted, after one
 * line on standard error that names the procedure, the rule, the value
 * seen and where the call was made (docs/assembly.md, "The checked
 * library"). */
#define CONSOLE_CHECK_FAILED_STATUS 64

/* The status with which the checked library for the console services ends
 * a process on Windows when standard output, which a call writes, or
 * standard input, which it reads, is a file or a pipe, where those services
 * do nothing: one line on standard error names the stream services'
 * build, and where standard error is redirected as well the status alone
 * tells. */
#define CONSOLE_NO_CONSOLE_STATUS 65

/* What the checked library leaves, after each call, in the registers that
 * the calling convention lets a procedure change and that carry no result,
 * and in a Windows caller's 32 bytes of shadow space: code that counts on
 * them keeping their values fails at once. PutSigned64 shows it as
 * -3689348814741910324. */
#define CONSOLE_CHECKED_PATTERN 0xCCCCCCCCCCCCCCCC

#ifdef __cplusplus
}
#endif

#endif /* CONSOLE_H */
