; A program written for 64-bit Windows that ends by returning from its
; entry, with its status in EAX and other bits above it in RAX.

%include "console_nasm.inc"

default rel

section .data
text    db "returning", 13, 10, 0

section .text
global ReturnsEntry
ReturnsEntry:
        sub     rsp, 40
        lea     rcx, [text]
        call    PutText
        add     rsp, 40
        mov     rax, 0x7FFFFFFF00000003     ; status 3
        ret
