; cases/frame.asm written by hand: the frame and the saves that PROC
; parameters, LOCAL and USES stand for, in MASM that every llvm-ml takes.
include console_masm.inc

.data
kept    db "RBX RSI RDI R12 RBP kept", 0
lost    db "a register was not kept", 0
prompt  db "number? ", 0

.code
; Sum3: a + b + c, or that plus 1000 when below 100. It changes RBX, RSI,
; RDI and R12, which USES saves, and returns through one of two rets.
Sum3 PROC
        push    rbp                     ; the frame: a at [rbp + 16], b, c above
        mov     rbp, rsp
        sub     rsp, 48                 ; total, copies[3], small: 40, rounded to 16
        push    rbx
        push    rsi
        push    rdi
        push    r12
        mov     qword ptr [rbp + 16], rcx
        mov     qword ptr [rbp + 24], rdx
        mov     qword ptr [rbp + 32], r8
        mov     rbx, qword ptr [rbp + 16]
        mov     rsi, qword ptr [rbp + 24]
        mov     rdi, qword ptr [rbp + 32]
        mov     qword ptr [rbp - 32], rbx
        mov     qword ptr [rbp - 32][8], rsi
        mov     qword ptr [rbp - 32][16], rdi
        mov     r12, qword ptr [rbp - 32]
        add     r12, qword ptr [rbp - 32][8]
        add     r12, qword ptr [rbp - 32][16]
        mov     qword ptr [rbp - 8], r12
        mov     rax, qword ptr [rbp - 8]
        cmp     rax, 100
        setl    byte ptr [rbp - 40]
        cmp     byte ptr [rbp - 40], 0
        jne     below
        pop     r12
        pop     rdi
        pop     rsi
        pop     rbx
        leave
        ret
below:
        add     rax, 1000
        pop     r12
        pop     rdi
        pop     rsi
        pop     rbx
        leave
        ret
Sum3 ENDP

; Square: RCX squared, through a LOCAL variable alone.
Square PROC
        push    rbp
        mov     rbp, rsp
        sub     rsp, 16                 ; value at [rbp - 8]
        mov     qword ptr [rbp - 8], rcx
        mov     rax, qword ptr [rbp - 8]
        imul    rax, qword ptr [rbp - 8]
        leave
        ret
Square ENDP

; Twice: reads a number into a LOCAL structure and shows it doubled.
Twice PROC
        push    rbp
        mov     rbp, rsp
        sub     rsp, 16                 ; result at [rbp - 16]
        push    rbx
        sub     rsp, 40                 ; frame 16, RBX 8: 40 more aligns RSP
        lea     rcx, prompt
        call    PutText
        lea     rcx, [rbp - 16]
        call    GetSigned64
        mov     rbx, [rbp - 16].Signed64Result.value
        add     rbx, rbx
        mov     rcx, rbx
        call    PutSigned64
        call    PutNewline
        add     rsp, 40
        pop     rbx
        leave
        ret
Twice ENDP

main PROC
        sub     rsp, 40
        mov     rbx, 1111h
        mov     rsi, 2222h
        mov     rdi, 3333h
        mov     r12, 4444h
        mov     rbp, 5555h
        mov     ecx, 2
        mov     edx, 3
        mov     r8d, 4
        call    Sum3
        mov     rcx, rax
        call    PutSigned64
        call    PutNewline
        mov     ecx, 50
        mov     edx, 30
        mov     r8d, 40
        call    Sum3
        mov     rcx, rax
        call    PutSigned64
        call    PutNewline
        mov     ecx, 12
        call    Square
        mov     rcx, rax
        call    PutSigned64
        call    PutNewline
        call    Twice
        lea     rcx, lost
        cmp     rbx, 1111h
        jne     show
        cmp     rsi, 2222h
        jne     show
        cmp     rdi, 3333h
        jne     show
        cmp     r12, 4444h
        jne     show
        cmp     rbp, 5555h
        jne     show
        lea     rcx, kept
show:
        call    PutText
        call    PutNewline
        xor     ecx, ecx
        call    ExitProcess
main ENDP
END
