; hello: a first program in MASM for 64-bit Windows (Microsoft x64
; convention), with the console library. It asks for a name and greets it.
;
;   Your name? Ada
;   Hello, Ada!
;
; Arguments go in RCX, RDX; each call needs 32 bytes of shadow space at
; [rsp], and RSP a multiple of 16.

include console_masm.inc

.data
prompt  db "Your name? ", 0
hello   db "Hello, ", 0
bang    db "!", 0
name    db 64 dup (0)                   ; the name: at most 63 bytes and a NUL

.code
Start proc                              ; Windows enters with RSP 8 off a multiple of 16
        sub     rsp, 40                 ; 32 bytes of shadow space, and 8 to align
        lea     rcx, prompt
        call    PutText
        mov     ecx, 64                 ; the buffer's capacity
        lea     rdx, name
        call    GetLine
        lea     rcx, hello
        call    PutText
        lea     rcx, name
        call    PutText
        lea     rcx, bang
        call    PutText
        call    PutNewline
        xor     ecx, ecx                ; exit status 0
        call    ExitProcess
Start endp
end
