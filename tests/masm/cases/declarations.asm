; The top of a course file: OPTION CASEMAP:NONE, PROTO (one of another
; library, never called), EXTRN, .const, and END naming the entry. Names stay
; case-sensitive: greeting and Greeting are two texts.
OPTION CASEMAP:NONE

ExitProcess PROTO
PutText PROTO text:QWORD
MessageBoxA PROTO :QWORD, :QWORD, :QWORD, :DWORD
EXTRN PutNewline:PROC

.const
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
END main
