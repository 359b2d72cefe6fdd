; LABEL: a second name, with its own type, for the data that follows, and
; a name for a place in the code.
include console_masm.inc

.data
digits LABEL BYTE
        db "0123456789", 0
pair LABEL QWORD
        dd 1, 2

.code
main PROC
        sub     rsp, 40
        lea     rcx, digits
        call    PutText
        call    PutNewline
        movzx   ecx, digits             ; a byte: "0" is 48
        call    PutSigned64
        call    PutNewline
        mov     rcx, pair               ; a quadword: 1 + 2 * 2^32
        call    PutSigned64
        call    PutNewline
        jmp     finish
        mov     ecx, 1                  ; jumped over
        call    ExitProcess
finish LABEL NEAR
        xor     ecx, ecx
        call    ExitProcess
main ENDP
END main
