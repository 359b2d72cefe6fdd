// The entry routine of a System V program whose entry is written as a
// procedure, such as a main in assembly that ends with ret (console-run
// links its programs so). Linux enters a program with RSP a multiple of 16
// and no return address; this routine calls the program's entry,
// console_entry (the link line names it:
// -Wl,--defsym=console_entry=main), from an aligned stack, so that the
// entry finds what a called procedure finds: RSP 8 bytes off a multiple of
// 16 and a return address below it. When the entry returns, the process
// ends through ExitProcess with its EAX as the status.
//
// RBP is cleared and the return address marked undefined, so that a
// debugger's backtrace ends here.
asm(R"(
        .text
        .globl  console_called_entry_start
        .type   console_called_entry_start, @function
console_called_entry_start:
        .cfi_startproc
        .cfi_undefined rip
        xorl    %ebp, %ebp
        andq    $-16, %rsp
        call    console_entry
        movl    %eax, %edi
        call    ExitProcess
        ud2
        .cfi_endproc
        .size   console_called_entry_start, . - console_called_entry_start
)");
