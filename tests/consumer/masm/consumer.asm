; The consumer program in MASM: reads one integer, writes it back in
; decimal and hexadecimal with "ok" or "error", and ends through
; ExitProcess with status 7.

include console_masm.inc

.data
prompt db "number? ", 0
equals db " = ", 0
okText db " ok", 0
errText db " error", 0

.code
ConsumerEntry proc
        sub     rsp, 56                 ; alignment, shadow space, the result
        lea     rcx, prompt
        call    PutText
        lea     rcx, [rsp + 32]
        call    GetSigned64
        mov     rbx, [rax].Signed64Result.value
        movzx   r12d, [rax].Signed64Result.errorFlag
        mov     rcx, rbx
        call    PutSigned64
        lea     rcx, equals
        call    PutText
        mov     rcx, rbx
        call    PutHex64
        lea     rcx, okText
        test    r12d, r12d
        jz      show
        lea     rcx, errText
show:
        call    PutText
        call    PutNewline
        mov     ecx, 7
        call    ExitProcess
ConsumerEntry endp
end
