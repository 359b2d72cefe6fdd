; hello: a first program in NASM for Linux (System V convention), with the
; console library. It asks for a name and greets it.
;
;   Your name? Ada
;   Hello, Ada!
;
; Arguments go in RDI, RSI; RSP must be a multiple of 16 at each call.

%include "console_nasm.inc"

default rel                         ; [label] is RIP-relative

section .rodata
prompt: db "Your name? ", 0
hello:  db "Hello, ", 0
bang:   db "!", 0

section .bss
name:   resb 64                     ; the name: at most 63 bytes and a NUL

section .text
global Start
Start:
    and  rsp, -16                   ; Linux enters with RSP a multiple of 16,
                                    ; console-run as a call: this serves both
    lea  rdi, [prompt]
    call PutText
    mov  edi, 64                    ; the buffer's capacity
    lea  rsi, [name]
    call GetLine
    lea  rdi, [hello]
    call PutText
    lea  rdi, [name]
    call PutText
    lea  rdi, [bang]
    call PutText
    call PutNewline
    xor  edi, edi                   ; exit status 0
    call ExitProcess

; The program's stack need not be executable (GNU linkers ask).
section .note.GNU-stack noalloc noexec nowrite progbits
