; PROC parameters, LOCAL variables and USES: the frame and the saves that
; ml64 makes for them. main fills the registers a call must keep, calls,
; and checks that each still holds its value.
include console_masm.inc

.data
kept    db "RBX RSI RDI R12 RBP kept", 0
lost    db "a register was not kept", 0
prompt  db "number? ", 0

.code
; Sum3: a + b + c, or that plus 1000 when below 100. It changes RBX, RSI,
; RDI and R12, which USES saves, and returns through one of two rets.
Sum3 PROC USES rbx rsi rdi r12, a:QWORD, b:QWORD, c:QWORD
        LOCAL total:QWORD, copies[3]:QWORD
        LOCAL small:BYTE
        mov     a, rcx                  ; the parameters' home slots
        mov     b, rdx
        mov     c, r8
        mov     rbx, a
        mov     rsi, b
        mov     rdi, c
        mov     copies, rbx
        mov     copies[8], rsi
        mov     copies[16], rdi
        mov     r12, copies
        add     r12, copies[8]
        add     r12, copies[16]
        mov     total, r12
        mov     rax, total
        cmp     rax, 100
        setl    small
        cmp     small, 0
        jne     below
        ret
below:
        add     rax, 1000
        ret
Sum3 ENDP

; Square: RCX squared, through a LOCAL variable alone.
Square PROC
        LOCAL value:QWORD
        mov     value, rcx
        mov     rax, value
        imul    rax, value
        ret
Square ENDP

; Twice: reads a number into a LOCAL structure and shows it doubled.
Twice PROC USES rbx
        LOCAL result:Signed64Result
        sub     rsp, 40                 ; frame 16, RBX 8: 40 more aligns RSP
        lea     rcx, prompt
        call    PutText
        lea     rcx, result
        call    GetSigned64
        mov     rbx, result.value
        add     rbx, rbx
        mov     rcx, rbx
        call    PutSigned64
        call    PutNewline
        add     rsp, 40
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
END main
