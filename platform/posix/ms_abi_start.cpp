// The entry of a program built with console::ms_abi, a program written for
// 64-bit Windows. Linux enters a program with RSP a multiple of 16 and no
// return address; Windows enters it as a call does. This routine calls the
// program's entry, console_entry (the link line names it:
// -Wl,--defsym=console_entry=main), with a plain call from an aligned
// stack, so that the program finds RSP 8 bytes off a multiple of 16 and a
// return address below it, as on Windows; when that entry returns, the
// process ends through ExitProcess with its EAX as the status.
//
// RBP is cleared and the return address marked undefined, so that a
// debugger's backtrace ends here.
asm(R"(
        .text
        .globl  console_ms_abi_start
        .type   console_ms_abi_start, @function
console_ms_abi_start:
        .cfi_startproc
        .cfi_undefined rip
        xorl    %ebp, %ebp
        andq    $-16, %rsp
        call    console_entry
        movl    %eax, %ecx
        subq    $32, %rsp
        call    ExitProcess
        ud2
        .cfi_endproc
        .size   console_ms_abi_start, . - console_ms_abi_start
)");
