; cases/declarations.asm written by hand in MASM that llvm-ml 16 takes.
EXTERN ExitProcess:PROC
EXTERN PutText:PROC
EXTERN PutNewline:PROC

CONST SEGMENT READONLY
greeting db "declared, and constant", 0

.data
Greeting db "names are case-sensitive", 0

.code
main PROC
        sub     rsp, 40                 ; shadow space, and RSP a multiple of 16
        lea     rcx, greeting
        call    PutText
        call    PutNewline
        lea     rcx, Greeting
        call    PutText
        call    PutNewline
        xor     ecx, ecx
        call    ExitProcess
main ENDP
END
