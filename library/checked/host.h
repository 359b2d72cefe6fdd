// What the checked library asks of the platform beyond the seven kernel
// services: whether memory can be read, written or run, the label of an
// address in the program's symbol table, whether the calls are to be
// traced, and the ExitProcess behind its own check. host_posix.cpp and
// host_windows.cpp give them; the build picks one.
#ifndef CONSOLE_CHECKED_HOST_H
#define CONSOLE_CHECKED_HOST_H

#include <stdint.h>

namespace console_checked {

enum Access : unsigned { canRead = 1, canWrite = 2, canRun = 4 };

// How many bytes from `address` on, up to `limit`, allow every access of
// `need`; `known` is false where the platform cannot tell, and then
// nothing is checked beyond the address's value.
struct Extent {
    bool known;
    uint64_t bytes;
};
Extent Accessible(uint64_t address, uint64_t limit, unsigned need);

// The label at or before `address` in the program's symbol table, copied
// into `name` (NUL-terminated, cut to `size` - 1 bytes), and how far
// `address` lies past it. False where there is none to be had.
bool LabelOf(uint64_t address, char *name, unsigned size, uint64_t *offset);

// The hint that names the command that finds the label of an address, for
// a platform where LabelOf finds none: written before AddressInFile of it.
extern const char labelHint[];

// `address` as that command takes it: on Windows where the program's file
// places it, which differs from where it runs when the system has moved
// the program (ASLR).
uint64_t AddressInFile(uint64_t address);

// Whether standard output (or input) is a handle the library's console
// services can serve: on Windows a console, or, in a build over the
// stream services, a pipe or a file as well; the stand-in serves any.
bool ConsoleServes(bool output);

// Whether the environment variable CONSOLE_TRACE is "1".
bool TraceAsked();

// Puts the check of ExitProcess in front of the program's calls of it,
// where the linker has not (Windows: in the program's import of it, at the
// first call of the checked library). Called at every checked call.
void CheckExitFromNowOn();

// The ExitProcess that the checked one calls once its checks have passed,
// in the program's convention.
const void *ExitBehindCheck();

} // namespace console_checked

#endif
