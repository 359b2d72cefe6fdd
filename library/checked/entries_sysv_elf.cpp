// The checked entries in the System V convention, in ELF (Linux and other
// POSIX hosts): arguments in RDI, RSI; ExitProcess is the stand-in's.
#include "convention.h"

extern const console_checked::Convention console_checked_convention = {false};

#define ENTRY_SYMBOL(name) "  .globl " #name "\n  .type " #name ", @function\n"
#define HOST_ARGUMENT "rdi"
#define ENTRY_EXIT 1
#include "entries.inc"

// Defined as well by the start routine of programs written for Windows
// (console::ms_abi): such a program linked with this System V library
// fails to link, with the linker naming this symbol twice, instead of
// passing its arguments in registers the library does not read.
asm("  .pushsection .rodata\n"
    "  .globl console_checked_system_v_library_in_a_windows_convention_program\n"
    "console_checked_system_v_library_in_a_windows_convention_program:\n"
    "  .byte 0\n"
    "  .popsection\n");
