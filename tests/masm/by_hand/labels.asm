; cases/labels.asm written by hand: each name on the data it names, the
; type given where the data is read, and a plain label in the code.
include console_masm.inc

.data
digits  db "0123456789", 0
pair    dd 1, 2

.code
main PROC
        sub     rsp, 40
        lea     rcx, digits
        call    PutText
        call    PutNewline
        movzx   ecx, byte ptr digits    ; "0" is 48
        call    PutSigned64
        call    PutNewline
        mov     rcx, qword ptr pair     ; 1 + 2 * 2^32
        call    PutSigned64
        call    PutNewline
        jmp     finish
        mov     ecx, 1                  ; jumped over
        call    ExitProcess
finish:
        xor     ecx, ecx
        call    ExitProcess
main ENDP
END
