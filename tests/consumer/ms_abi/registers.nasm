; A program written for 64-bit Windows that checks, in its own code, what
; the Microsoft x64 convention lets a caller rely on across each of the
; fifteen operations: RBX, RBP, RSI, RDI, R12-R15 and XMM6-XMM15 keep their
; values, RSP comes back where it was, and the caller's frame above the 32
; bytes of shadow space and GetSigned64's result is left alone. At the first
; operation that breaks one it writes "<operation> did not keep <what>" and
; ends with status 1. Else it writes what the operations gave ("line"
; and "-42" typed) and ends with status 0.

%include "console_nasm.inc"

default rel

; The caller's frame: shadow space, GetSigned64's result, 32 bytes that no
; operation may touch, and what puts RSP on a multiple of 16.
RESULT equ 32
GUARDED equ 48
GUARDED_SIZE equ 32
FRAME equ 88

section .data
; What the kept registers are given before each call, in the order of
; KEPT_NAMES: RBX RBP RSI RDI R12-R15 (8 bytes each), XMM6-XMM15 (16 each).
kept:
%assign i 1
%rep 8
        dq 0x0101010101010101 * i + 0x10203
%assign i i + 1
%endrep
%rep 10
        dq 0x0101010101010101 * i + 0x40506, 0x0F0E0D0C0B0A0908 + i
%assign i i + 1
%endrep
KEPT_SIZE equ $ - kept
guard:  times GUARDED_SIZE db 0xA5
names:  db "RBX", 0, 0, 0, 0, 0, "RBP", 0, 0, 0, 0, 0, "RSI", 0, 0, 0, 0, 0
        db "RDI", 0, 0, 0, 0, 0, "R12", 0, 0, 0, 0, 0, "R13", 0, 0, 0, 0, 0
        db "R14", 0, 0, 0, 0, 0, "R15", 0, 0, 0, 0, 0
%assign i 6
%rep 10
%defstr XMM_NUMBER i
        db "XMM", XMM_NUMBER
        times 8 - 3 - %strlen(XMM_NUMBER) db 0
%assign i i + 1
%endrep
didNot  db " did not keep ", 0
frameIs db "the caller's frame", 0
rspIs   db "RSP", 0
text    db "text ", 0
allKept db "all kept: ", 0
blank   db " ", 0

section .bss
got:    resb KEPT_SIZE
current resq 1                      ; the name of the operation called
savedSp resq 1
length  resq 1
order   resq 1
digit   resq 1
value   resq 1
line:   resb 16
copy:   resb 16

section .text

; Gives the kept registers and the guarded bytes of the caller's frame
; their values; leaves RCX and RDX, the arguments, alone.
Fill:
        mov     rbx, [kept + 0]
        mov     rbp, [kept + 8]
        mov     rsi, [kept + 16]
        mov     rdi, [kept + 24]
        mov     r12, [kept + 32]
        mov     r13, [kept + 40]
        mov     r14, [kept + 48]
        mov     r15, [kept + 56]
%assign i 0
%rep 10
%assign r i + 6
        movdqu  xmm %+ r, [kept + 64 + 16 * i]
%assign i i + 1
%endrep
        movdqu  xmm0, [guard]
        movdqu  [rsp + 8 + GUARDED], xmm0
        movdqu  [rsp + 8 + GUARDED + 16], xmm0
        ret

; Compares the kept registers and the guarded bytes with what Fill gave.
Verify:
        mov     [got + 0], rbx
        mov     [got + 8], rbp
        mov     [got + 16], rsi
        mov     [got + 24], rdi
        mov     [got + 32], r12
        mov     [got + 40], r13
        mov     [got + 48], r14
        mov     [got + 56], r15
%assign i 0
%rep 10
%assign r i + 6
        movdqu  [got + 64 + 16 * i], xmm %+ r
%assign i i + 1
%endrep
        cld
        lea     rsi, [got]
        lea     rdi, [kept]
        mov     ecx, KEPT_SIZE
        repe cmpsb
        jne     .register
        lea     rsi, [rsp + 8 + GUARDED]
        lea     rdi, [guard]
        mov     ecx, GUARDED_SIZE
        repe cmpsb
        jne     .frame
        ret
.register:
        ; The register of the first byte that differs: 8 bytes each up to
        ; XMM6, 16 from there.
        lea     rax, [got + 1]
        sub     rsi, rax
        cmp     rsi, 64
        jb      .general
        sub     rsi, 64
        shr     rsi, 4
        add     rsi, 8
        jmp     .named
.general:
        shr     rsi, 3
.named:
        lea     rax, [names]
        lea     rax, [rax + rsi * 8]
        jmp     Broken
.frame:
        lea     rax, [frameIs]
        jmp     Broken

; Writes "<operation> did not keep <what>" (RAX = what) and ends with 1.
Broken:
        and     rsp, -16
        sub     rsp, 48
        mov     [rsp + 32], rax
        mov     rcx, [current]
        call    PutText
        lea     rcx, [didNot]
        call    PutText
        mov     rcx, [rsp + 32]
        call    PutText
        call    PutNewline
        mov     ecx, 1
        call    ExitProcess

; CHECKED operation: calls it with the arguments already in RCX and RDX,
; the kept registers filled before and compared after.
%macro CHECKED 1
  [section .data]
  %%name: db %str(%1), 0
  __?SECT?__
        lea     rax, [%%name]
        mov     [current], rax
        call    Fill
        mov     [savedSp], rsp
        call    %1
        cmp     rsp, [savedSp]
        jne     RspBroken
        call    Verify
%endmacro

RspBroken:
        lea     rax, [rspIs]
        jmp     Broken

global RegistersEntry
RegistersEntry:
        sub     rsp, FRAME

        lea     rcx, [text]
        CHECKED PutText
        CHECKED PutNewline
        mov     rcx, -5
        CHECKED PutSigned64
        mov     ecx, 0xAB
        mov     edx, 1
        CHECKED PutHexSized
        mov     ecx, 0x89ABCDEF
        CHECKED PutHex32
        mov     rcx, 0x0123456789ABCDEF
        CHECKED PutHex64
        mov     ecx, 16
        lea     rdx, [line]
        CHECKED GetLine
        lea     rcx, [rsp + RESULT]
        CHECKED GetSigned64
        mov     rax, [rax + Signed64Result.value]
        mov     [value], rax
        lea     rcx, [line]
        CHECKED TextLength
        mov     [length], rax
        lea     rcx, [line]
        lea     rdx, [copy]
        CHECKED TextCopy
        lea     rcx, [line]
        lea     rdx, [copy]
        CHECKED TextCompare
        movsx   rax, eax
        mov     [order], rax
        mov     ecx, '7'
        CHECKED IsDecimalDigit
        movzx   eax, al
        mov     [digit], rax
        CHECKED NextRandom
        mov     ecx, 6
        CHECKED RandomBelow
        CHECKED SeedFromClock

        ; "all kept: " and the length, order, digit and value, in decimal.
        call    PutNewline
        lea     rcx, [allKept]
        call    PutText
        lea     rcx, [copy]
        call    PutText
%macro SHOW 1
        lea     rcx, [blank]
        call    PutText
        mov     rcx, [%1]
        call    PutSigned64
%endmacro
        SHOW    length
        SHOW    order
        SHOW    digit
        SHOW    value
        call    PutNewline
        xor     ecx, ecx
        call    ExitProcess
