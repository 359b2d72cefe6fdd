# sum: a Windows console program in x86-64 assembly (GNU as, Intel syntax)
# with no C runtime. The system starts it at SumEntry; it asks for two
# integers, asking again after a bad line, and shows their sum, or says
# that the sum is out of range. It ends through ExitProcess with status 0.
#
#   Two integers to add.
#   first? 40
#   second? 2
#   sum: +42
#
# The library's operations follow the Microsoft x64 convention:
# - The first four integer or pointer arguments go in RCX, RDX, R8, R9; an
#   integer result comes back in RAX.
# - The caller calls with RSP a multiple of 16, and with 32 bytes of its
#   stack at [rsp] left free for the callee (the shadow space).
# - RBX, RBP, RDI, RSI, R12-R15 and XMM6-XMM15 survive a call; RAX, RCX,
#   RDX, R8-R11 and the other XMM registers may not.
# - GetSigned64's result, a 16-byte structure, does not fit in a register:
#   the caller passes the address of 16 bytes of its own in RCX (ahead of
#   any argument; GetSigned64 has none) and finds there the value, at
#   offset 0, and errorFlag, one byte, at offset 8 (the 7 bytes after it
#   are padding). RAX comes back holding that address.

        .intel_syntax noprefix

        .section .rdata, "dr"
intro:  .asciz  "Two integers to add.\r\n"
first:  .asciz  "first? "
second: .asciz  "second? "
sum:    .asciz  "sum: "
range:  .asciz  "The sum is out of range.\r\n"

        .text
        .globl  SumEntry
SumEntry:
        # Entered as if called: RSP is 8 bytes off a multiple of 16. RBX,
        # which calls leave alone, keeps the first integer; pushing it
        # also puts RSP on a multiple of 16, and the 32 bytes of shadow
        # space keep it there.
        push    rbx
        sub     rsp, 32

        lea     rcx, [rip + intro]
        call    PutText

        lea     rcx, [rip + first]
        call    AskInteger
        mov     rbx, rax
        lea     rcx, [rip + second]
        call    AskInteger

        add     rbx, rax
        jo      out_of_range
        lea     rcx, [rip + sum]
        call    PutText
        mov     rcx, rbx
        call    PutSigned64
        call    PutNewline
        jmp     done
out_of_range:
        lea     rcx, [rip + range]
        call    PutText
done:
        xor     ecx, ecx
        call    ExitProcess             # does not return

# AskInteger(prompt in RCX): shows the prompt and reads an integer, asking
# again as long as the line is bad (GetSigned64 has then written why).
# Returns the integer in RAX. It follows the convention itself: RBX, which
# holds the prompt across the calls, is saved and put back.
AskInteger:
        push    rbx
        sub     rsp, 48                 # 32 of shadow space, 16 for the result
        mov     rbx, rcx
ask:
        mov     rcx, rbx
        call    PutText
        lea     rcx, [rsp + 32]         # where GetSigned64 is to put its result
        call    GetSigned64             # RAX = RCX as passed
        cmp     byte ptr [rax + 8], 0   # errorFlag
        jne     ask
        mov     rax, [rax]              # the value
        add     rsp, 48
        pop     rbx
        ret
