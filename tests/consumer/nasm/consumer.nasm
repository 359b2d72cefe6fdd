; The consumer program in NASM, for -f win64 and -f elf64: reads one
; integer, writes it back in decimal and hexadecimal with "ok" or "error",
; and ends through ExitProcess with status 7.

%include "console_nasm.inc"

default rel

%ifidn __OUTPUT_FORMAT__, win64
  %define ARG1 rcx
  ENTRY_OFFSET equ 8                ; Windows enters as a call does
%else
  %define ARG1 rdi
  ENTRY_OFFSET equ 0                ; Linux enters with RSP a multiple of 16
  section .note.GNU-stack noalloc noexec nowrite progbits
%endif

section .data
prompt db "number? ", 0
equals db " = ", 0
ok     db " ok", 0
error  db " error", 0

section .text
global ConsumerEntry
ConsumerEntry:
        sub     rsp, 48 + ENTRY_OFFSET  ; shadow space, the result, alignment
        lea     ARG1, [prompt]
        call    PutText
%ifidn __OUTPUT_FORMAT__, win64
        lea     rcx, [rsp + 32]
        call    GetSigned64
        mov     rbx, [rax + Signed64Result.value]
        movzx   r12d, byte [rax + Signed64Result.errorFlag]
%else
        call    GetSigned64
        mov     rbx, rax
        movzx   r12d, dl
%endif
        mov     ARG1, rbx
        call    PutSigned64
        lea     ARG1, [equals]
        call    PutText
        mov     ARG1, rbx
        call    PutHex64
        lea     ARG1, [ok]
        test    r12d, r12d
        jz      .show
        lea     ARG1, [error]
.show:
        call    PutText
        call    PutNewline
        mov     ARG1, 7
        call    ExitProcess
