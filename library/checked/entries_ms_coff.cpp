// The checked entries in the Microsoft x64 convention, in COFF (Windows):
// arguments in RCX, RDX, and so for the library's own C++.
#include "convention.h"

extern const console_checked::Convention console_checked_convention = {true};

#define ENTRY_SYMBOL(name) "  .globl " #name "\n  .def " #name "; .scl 2; .type 32; .endef\n"
#define HOST_ARGUMENT "rcx"
#define ENTRY_EXIT 0
#include "entries.inc"
