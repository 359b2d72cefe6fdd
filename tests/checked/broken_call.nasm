; One call of the library, chosen by BROKEN_CALL (nasm -DBROKEN_CALL=name),
; made the way a learner might get it wrong, for -f win64 (Microsoft x64)
; and -f elf64 (System V). Against the checked library each broken call
; ends the process with CONSOLE_CHECK_FAILED_STATUS and one line on
; standard error; the others end with status 0. The cases are the
; %elifidn lines below, each with what it does; the build reads their
; names from here, and test_checked.py holds what each must show.
; "(windows)" marks a case of the Microsoft x64 convention alone, "(system
; v)" one of the System V convention alone.

%include "console_nasm.inc"

default rel

%ifdef CONSOLE_MS_ABI
  %define ARG1 rcx
  %define ARG2 rdx
  %define OTHER1 rdi
%else
  %define ARG1 rdi
  %define ARG2 rsi
  %define OTHER1 rcx
%endif
%ifidn __OUTPUT_FORMAT__, win64
  ENTRY_OFFSET equ 8                ; RSP at the entry, modulo 16
%elifdef CONSOLE_MS_ABI
  ENTRY_OFFSET equ 8
%else
  ENTRY_OFFSET equ 0
%endif

section .data
text:   db "text", 0
buffer: times 16 db 0

r11_value: dq 0xBBBBBBBBBBBBBBBB

section .bss
room:   resb 4096
flags_before: resq 1
flags_after:  resq 1

section .text
global BrokenCallEntry
BrokenCallEntry:
    sub  rsp, 40 + 8 - ENTRY_OFFSET ; RSP a multiple of 16, 32 bytes free
%ifidn BROKEN_CALL, stack
    ; PutText with RSP 8 off a multiple of 16 at the call
    sub  rsp, 8
    lea  ARG1, [text]
    call PutText
%elifidn BROKEN_CALL, direction
    ; TextCopy with the direction flag set
    std
    lea  ARG1, [text]
    lea  ARG2, [buffer]
    call TextCopy
%elifidn BROKEN_CALL, null_text
    ; PutText with a text address of 0
    xor  ARG1, ARG1
    call PutText
%elifidn BROKEN_CALL, null_buffer
    ; GetLine with a capacity of 5 and a buffer address of 0
    mov  ARG1, 5
    xor  ARG2, ARG2
    call GetLine
%elifidn BROKEN_CALL, null_second
    ; TextCompare with a second text address of 0
    lea  ARG1, [text]
    xor  ARG2, ARG2
    call TextCompare
%elifidn BROKEN_CALL, null_result ; (windows)
    ; GetSigned64 with a result address of 0 in RCX
    xor  ecx, ecx
    call GetSigned64
%elifidn BROKEN_CALL, value_text
    ; PutText of the bytes at the label, loaded with mov where lea was meant
    mov  ARG1, [text]
    call PutText
%elifidn BROKEN_CALL, small_value
    ; TextLength of the number 42
    mov  ARG1, 42
    call TextLength
%elifidn BROKEN_CALL, short_buffer
    ; GetLine with a capacity of 1 GiB for a buffer of 4096 bytes
    mov  ARG1, 1 << 30
    lea  ARG2, [room]
    call GetLine
%elifidn BROKEN_CALL, other_registers
    ; PutText with the text in the other convention's first register
    xor  ARG1, ARG1
    lea  OTHER1, [text]
    call PutText
%elifidn BROKEN_CALL, jump
    ; PutText reached by a jump, over a word that is no return address, as
    ; when code runs on past its end
    lea  ARG1, [text]
    mov  qword [rsp], 0
    jmp  PutText
%elifidn BROKEN_CALL, exit_stack
    ; ExitProcess with RSP 8 off a multiple of 16 at the call, after a call
    ; of the library (on Windows the check is in place from the first)
    lea  ARG1, [text]
    call TextLength
    sub  rsp, 8
    xor  ARG1, ARG1
    call ExitProcess
global AfterExit
AfterExit:                          ; a label right after the call, which is
                                    ; still BrokenCallEntry's
%elifidn BROKEN_CALL, capacity_zero
    ; GetLine with a capacity of 0 and a buffer address of 0: allowed, it
    ; touches nothing
    xor  ARG1, ARG1
    xor  ARG2, ARG2
    call GetLine
%elifidn BROKEN_CALL, kept_by_luck
    ; a count kept in R8, which a call may change, written after PutNewline
    mov  r8, 5
    call PutNewline
    mov  ARG1, r8
    call PutHex64
    call PutNewline
%elifidn BROKEN_CALL, shadow ; (windows)
    ; four values kept at [rsp] where the shadow space should be, one call
    ; (TextLength), then the four values written in hexadecimal, one a line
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
%elifidn BROKEN_CALL, dump_registers
    ; DumpRegisters with the stack 8 off and known values in every
    ; register and the flags: the status is 1 when one came back changed
    sub  rsp, 8
    mov  rax, 0x1111111111111111
    mov  rbx, 0x2222222222222222
    mov  rcx, 0x3333333333333333
    mov  rdx, 0x4444444444444444
    mov  rsi, 0x5555555555555555
    mov  rdi, 0x6666666666666666
    mov  rbp, 0x7777777777777777
    mov  r8, 0x8888888888888888
    mov  r9, 0x9999999999999999
    mov  r10, 0xAAAAAAAAAAAAAAAA
    mov  r11, 0xBBBBBBBBBBBBBBBB
    mov  r12, 0xCCCCCCCCCCCCCCCD
    mov  r13, 0xDDDDDDDDDDDDDDDD
    mov  r14, 0xEEEEEEEEEEEEEEEE
    mov  r15, 0x0F0F0F0F0F0F0F0F
    movq xmm0, rax
    movq xmm7, rbx
    stc
    std
    pushfq
    pop  qword [flags_before]
    call DumpRegisters
    pushfq
    pop  qword [flags_after]
    cld
    cmp  r11, [r11_value]
    jne  .changed
    mov  r11, [flags_after]
    cmp  r11, [flags_before]
    jne  .changed
%macro SAME 2
    mov  r11, %2
    cmp  %1, r11
    jne  .changed
%endmacro
    SAME rax, 0x1111111111111111
    SAME rbx, 0x2222222222222222
    SAME rcx, 0x3333333333333333
    SAME rdx, 0x4444444444444444
    SAME rsi, 0x5555555555555555
    SAME rdi, 0x6666666666666666
    SAME rbp, 0x7777777777777777
    SAME r8, 0x8888888888888888
    SAME r9, 0x9999999999999999
    SAME r10, 0xAAAAAAAAAAAAAAAA
    SAME r12, 0xCCCCCCCCCCCCCCCD
    SAME r13, 0xDDDDDDDDDDDDDDDD
    SAME r14, 0xEEEEEEEEEEEEEEEE
    SAME r15, 0x0F0F0F0F0F0F0F0F
    movq r11, xmm0
    SAME r11, 0x1111111111111111
    movq r11, xmm7
    SAME r11, 0x2222222222222222
    add  rsp, 8
    jmp  .done
.changed:
    and  rsp, -16
    sub  rsp, 32
    mov  ARG1, 1
    call ExitProcess
.done:
%elifidn BROKEN_CALL, dump_memory
    ; DumpMemory of the five bytes of "text" and its NUL, by the include
    ; file's macro
    DUMP_MEMORY text, 5
%else
  %error "BROKEN_CALL names no case"
%endif
    xor  ARG1, ARG1
    call ExitProcess

%ifidn __OUTPUT_FORMAT__, elf64
section .note.GNU-stack noalloc noexec nowrite progbits
%endif
