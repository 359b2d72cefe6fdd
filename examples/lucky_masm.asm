; lucky, in MASM: an interactive console program for 64-bit Windows with
; no C runtime, the same program as lucky.nasm. It asks for a name and
; says how long it is, then reads integers until 0 or an empty line,
; showing each in decimal and in hexadecimal with a roll of a die. A bad
; line gets the library's message and the question again.
;
;   Your name? Ada
;   Hello, Ada! Your name is +3 bytes long.
;   Integers, each with a roll of the die; 0 or an empty line ends.
;   number? 255
;   +255 = 00000000000000FF, die +1
;   number? abc
;    <invalid signed integer format>
;   number?
;   Bye, Ada.
;
; The name is read into a buffer of 16 bytes: a longer one is cut to 15.
; The die is never seeded, so every run rolls the same numbers.
;
; The Microsoft x64 convention: arguments in RCX, RDX, R8, R9; 32 bytes of
; shadow space at [rsp] for every call, with RSP a multiple of 16; the
; system enters the program as a call does, RSP 8 bytes off a multiple of
; 16. GetSigned64 fills a Signed64Result whose address goes in RCX.
;
; Build (docs/assembly.md has the CMake lines):
;   ml64 /c /I <prefix>\include lucky_masm.asm        (or llvm-ml -m64)
;   link /ENTRY:LuckyEntry /SUBSYSTEM:CONSOLE /NODEFAULTLIB lucky_masm.obj
;        <prefix>\lib\console.lib kernel32.lib         (or lld-link)

include console_masm.inc

NAME_CAPACITY equ 16                ; bytes of the name buffer, its NUL included
DIE_FACES equ 6

.data
msgAskName  db "Your name? ", 0
msgHello    db "Hello, ", 0
msgIs       db "! Your name is ", 0
msgBytes    db " bytes long.", CR, LF, 0
msgIntro    db "Integers, each with a roll of the die; 0 or an empty line ends.", CR, LF, 0
msgPrompt   db "number? ", 0
msgEquals   db " = ", 0
msgDie      db ", die ", 0
msgBye      db "Bye, ", 0
msgPeriod   db ".", CR, LF, 0
userName    db NAME_CAPACITY dup (0)

.code
LuckyEntry proc
        ; 8 bytes to put RSP on a multiple of 16, 32 of shadow space and 16
        ; for GetSigned64's result. The entry never returns, so RBX, which
        ; keeps a value across calls, need not be saved.
        sub     rsp, 56

        lea     rcx, msgAskName
        call    PutText
        mov     ecx, NAME_CAPACITY
        lea     rdx, userName
        call    GetLine                 ; the line, without CR LF, and a NUL

        lea     rcx, msgHello
        call    PutText
        lea     rcx, userName
        call    PutText
        lea     rcx, msgIs
        call    PutText
        lea     rcx, userName
        call    TextLength
        mov     rcx, rax
        call    PutSigned64
        lea     rcx, msgBytes
        call    PutText
        lea     rcx, msgIntro
        call    PutText

ask:
        lea     rcx, msgPrompt
        call    PutText
        lea     rcx, [rsp + 32]         ; 16 bytes above the shadow space
        call    GetSigned64             ; RAX = RCX as passed
        cmp     [rax].Signed64Result.errorFlag, 0
        jne     ask                     ; a bad line: the library said why
        mov     rbx, [rax].Signed64Result.value
        test    rbx, rbx
        jz      done                    ; 0, an empty line or the end of input

        mov     rcx, rbx
        call    PutSigned64
        lea     rcx, msgEquals
        call    PutText
        mov     rcx, rbx
        call    PutHex64
        lea     rcx, msgDie
        call    PutText
        mov     ecx, DIE_FACES
        call    RandomBelow             ; 0 to 5
        lea     rcx, [rax + 1]
        call    PutSigned64
        call    PutNewline
        jmp     ask

done:
        lea     rcx, msgBye
        call    PutText
        lea     rcx, userName
        call    PutText
        lea     rcx, msgPeriod
        call    PutText
        xor     ecx, ecx
        call    ExitProcess             ; does not return
LuckyEntry endp
end
