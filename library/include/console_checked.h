/* console_checked.h - what the checked library (console::checked) gives
 * beyond the fifteen operations of console.h: a look inside a running
 * program. Both write to standard error, so the program's own output stays
 * as it is, and give every register and the flags back as they were; they
 * may be called with the stack aligned or not.
 *
 * They are in the checked library only: a program that calls them and is
 * linked with the plain one fails to link, and the linker names the
 * missing console_checked_DumpRegisters or console_checked_DumpMemory.
 */
#ifndef CONSOLE_CHECKED_H_PUBLIC
#define CONSOLE_CHECKED_H_PUBLIC

#include "console.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Shows RAX to R15, the caller's RIP (where the call returns) and RSP (as
 * at the call), and the flags with the names of those set. */
CONSOLE_CALL void console_checked_DumpRegisters(void);
#define DumpRegisters console_checked_DumpRegisters

/* Shows the `count` bytes at `address`, 16 a row: each row's offset, the
 * bytes in hexadecimal and as characters ("." for those that cannot be
 * shown). Stops where memory cannot be read, and says so; shows at most
 * the first 65536 bytes. */
CONSOLE_CALL void console_checked_DumpMemory(const void *address, uint64_t count);
#define DumpMemory console_checked_DumpMemory

#ifdef __cplusplus
}
#endif

#endif
