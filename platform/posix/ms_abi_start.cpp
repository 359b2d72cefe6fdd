// The entry of a program built with console::ms_abi, a program written for
// 64-bit Windows. Linux enters a program with RSP a multiple of 16 and no
// return address; Windows enters it as a call does. This routine calls the
// program's entry, console_entry (the link line names it:
// -Wl,--defsym=console_entry=main), from an aligned stack with 32 bytes of
// shadow space reserved above the return address, so that the program
// finds what Windows gives it: RSP 8 bytes off a multiple of 16, a return
// address below, and 32 bytes above it that are its own to use. When that
// entry returns, the process ends through ExitProcess with its EAX as the
// status.
//
// RBP is cleared and the return address marked undefined, so that a
// debugger's backtrace ends here.
//
// Objects written for Windows hold absolute addresses that a
// position-independent executable cannot relocate: such a program linked
// without -no-pie would crash. The routine holds one absolute address
// itself, of a global symbol whose name says so, which makes the linker
// refuse that link naming it.
//
// console_checked_system_v_library_in_a_windows_convention_program is
// defined by the checked library of the System V convention too, so that a
// program that links it here fails to link, naming it.
asm(R"(
        .text
        .globl  console_ms_abi_start
        .type   console_ms_abi_start, @function
console_ms_abi_start:
        .cfi_startproc
        .cfi_undefined rip
        xorl    %ebp, %ebp
        andq    $-16, %rsp
        subq    $32, %rsp
        call    console_entry
        movl    %eax, %ecx
        call    ExitProcess
        ud2
        movl    $console_ms_abi_programs_link_with_no_pie, %eax
        .cfi_endproc
        .size   console_ms_abi_start, . - console_ms_abi_start

        .section .rodata
        .globl  console_checked_system_v_library_in_a_windows_convention_program
        .globl  console_ms_abi_programs_link_with_no_pie
console_checked_system_v_library_in_a_windows_convention_program:
console_ms_abi_programs_link_with_no_pie:
        .byte   0
        .text
)");
