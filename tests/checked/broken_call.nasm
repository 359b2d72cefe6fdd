; One call of the library, chosen by BROKEN_CALL (nasm -DBROKEN_CALL=name),
; made the way a learner might get it wrong, for -f win64 (Microsoft x64)
; and -f elf64 (System V). Against the checked library each broken call
; ends the process with CONSOLE_CHECK_FAILED_STATUS and one line on
; standard error; the others end with status 0.
;   stack          PutText with RSP 8 off a multiple of 16 at the call
;   direction      TextCopy with the direction flag set
;   null_text      PutText with a text address of 0
;   null_buffer    GetLine with a capacity of 5 and a buffer address of 0
;   null_second    TextCompare with a second text address of 0
;   null_result    (win64) GetSigned64 with a result address of 0 in RCX
;   capacity_zero  GetLine with a capacity of 0 and a buffer address of 0:
;                  allowed, it touches nothing
;   shadow         (win64) four values kept at [rsp] where the shadow space
;                  should be, one call (TextLength), then the four values
;                  written in hexadecimal, one a line

%include "console_nasm.inc"

default rel

%ifidn __OUTPUT_FORMAT__, win64
  %define ARG1 rcx
  %define ARG2 rdx
  ENTRY_OFFSET equ 8                ; RSP at the entry, modulo 16
%else
  %define ARG1 rdi
  %define ARG2 rsi
  ENTRY_OFFSET equ 0
%endif

section .data
text:   db "text", 0
buffer: times 16 db 0

section .text
global BrokenCallEntry
BrokenCallEntry:
    sub  rsp, 40 + 8 - ENTRY_OFFSET ; RSP a multiple of 16, 32 bytes free
%ifidn BROKEN_CALL, stack
    sub  rsp, 8
    lea  ARG1, [text]
    call PutText
%elifidn BROKEN_CALL, direction
    std
    lea  ARG1, [text]
    lea  ARG2, [buffer]
    call TextCopy
%elifidn BROKEN_CALL, null_text
    xor  ARG1, ARG1
    call PutText
%elifidn BROKEN_CALL, null_buffer
    mov  ARG1, 5
    xor  ARG2, ARG2
    call GetLine
%elifidn BROKEN_CALL, null_second
    lea  ARG1, [text]
    xor  ARG2, ARG2
    call TextCompare
%elifidn BROKEN_CALL, null_result
    xor  ecx, ecx
    call GetSigned64
%elifidn BROKEN_CALL, capacity_zero
    xor  ARG1, ARG1
    xor  ARG2, ARG2
    call GetLine
%elifidn BROKEN_CALL, shadow
    mov  qword [rsp], 1
    mov  qword [rsp + 8], 2
    mov  qword [rsp + 16], 3
    mov  qword [rsp + 24], 4
    lea  rcx, [text]
    call TextLength
    mov  rbx, [rsp]                 ; kept by the calls below
    mov  rsi, [rsp + 8]
    mov  rdi, [rsp + 16]
    mov  r12, [rsp + 24]
    mov  rcx, rbx
    call PutHex64
    call PutNewline
    mov  rcx, rsi
    call PutHex64
    call PutNewline
    mov  rcx, rdi
    call PutHex64
    call PutNewline
    mov  rcx, r12
    call PutHex64
    call PutNewline
%else
  %error "BROKEN_CALL names no case"
%endif
    xor  ARG1, ARG1
    call ExitProcess

%ifidn __OUTPUT_FORMAT__, elf64
section .note.GNU-stack noalloc noexec nowrite progbits
%endif
