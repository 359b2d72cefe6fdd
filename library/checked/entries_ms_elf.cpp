// The checked entries in the Microsoft x64 convention, in ELF: programs
// written for 64-bit Windows that run on Linux (console::ms_abi_checked).
// Arguments in RCX, RDX; the library's own C++ is System V code; the
// ExitProcess behind the check is the stand-in's.
#include "convention.h"

extern const console_checked::Convention console_checked_convention = {true};

#define ENTRY_SYMBOL(name) "  .globl " #name "\n  .type " #name ", @function\n"
#define HOST_ARGUMENT "rdi"
#define ENTRY_EXIT 1
#include "entries.inc"
