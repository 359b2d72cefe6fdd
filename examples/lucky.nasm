; lucky: an interactive console program in NASM with no C runtime, for
; 64-bit Windows (nasm -f win64) and for Linux with the library's POSIX
; stand-in (nasm -f elf64). It asks for a name and says how long it is,
; then reads integers until 0 or an empty line, showing each in decimal
; and in hexadecimal with a roll of a die. A bad line gets the library's
; message and the question again.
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
; The two conventions differ only in these points, each marked here:
; - Arguments go in RCX, RDX on Windows (Microsoft x64), in RDI, RSI on
;   Linux (System V): ARG1 and ARG2 name them.
; - A call on Windows needs 32 bytes of shadow space at [rsp]; System V
;   needs none, and the 32 bytes do no harm there.
; - GetSigned64's 16-byte result comes back through memory on Windows
;   (its address goes in RCX and comes back in RAX), in registers on
;   Linux (the value in RAX, errorFlag in DL).
; - Windows (and console-ms-abi's entry on Linux) enters a program as a
;   call does, with RSP 8 bytes off a multiple of 16; Linux enters it
;   with RSP a multiple of 16, and console-run as a call: the System V
;   entry aligns RSP itself, which serves both. Either way
;   RSP must be a multiple of 16 at each call.
;
; Build (docs/assembly.md has the CMake lines):
;   Windows:  nasm -f win64 -I<prefix>/include lucky.nasm -o lucky.obj
;             x86_64-w64-mingw32-gcc lucky.obj -nostartfiles -nostdlib
;               -Wl,--entry,LuckyEntry -Wl,--subsystem,console
;               -L<prefix>/lib -lconsole -lkernel32 -o lucky.exe
;   Linux:    nasm -f elf64 -I<prefix>/include lucky.nasm -o lucky.o
;             gcc lucky.o -nostartfiles -Wl,--entry=LuckyEntry
;               $(pkg-config --libs console) -o lucky
;             (with PKG_CONFIG_PATH=<prefix>/lib/pkgconfig)
;   Linux, the Windows program (console-ms-abi): nasm -f win64, or
;             nasm -f elf64 -dCONSOLE_MS_ABI, then
;             cc -o lucky lucky.o -Wl,--defsym=console_entry=LuckyEntry
;               $(pkg-config --libs console-ms-abi)

%include "console_nasm.inc"

default rel                         ; [label] is RIP-relative

; The convention: CONSOLE_MS_ABI (console_nasm.inc) with -f win64, or
; with -f elf64 -dCONSOLE_MS_ABI for console-ms-abi on Linux.
%ifdef CONSOLE_MS_ABI
  %define ARG1 rcx
  %define ARG2 rdx
  ENTRY_OFFSET equ 8                ; RSP at the entry, modulo 16
%else
  %define ARG1 rdi
  %define ARG2 rsi
  ENTRY_OFFSET equ 0
%endif
; The sections, by the object format.
%ifidn __OUTPUT_FORMAT__, win64
  %define CONSTANTS .rdata
%elifidn __OUTPUT_FORMAT__, elf64
  %define CONSTANTS .rodata
%else
  %error "lucky is written for -f win64 and -f elf64"
%endif

NAME_CAPACITY equ 16                ; bytes of the name buffer, its NUL included
DIE_FACES equ 6

section CONSTANTS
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

section .bss
userName    resb NAME_CAPACITY

%ifidn __OUTPUT_FORMAT__, elf64
; The program's stack need not be executable (GNU linkers ask).
section .note.GNU-stack noalloc noexec nowrite progbits
%endif

section .text
global LuckyEntry
LuckyEntry:
        ; 32 bytes of shadow space, 16 for GetSigned64's result (Windows),
        ; and what puts RSP on a multiple of 16. The entry never returns,
        ; so RBX, which keeps a value across calls, need not be saved.
%ifndef CONSOLE_MS_ABI
        and     rsp, -16                ; entered by Linux or as a call
%endif
        sub     rsp, 48 + ENTRY_OFFSET

        lea     ARG1, [msgAskName]
        call    PutText
        mov     ARG1, NAME_CAPACITY
        lea     ARG2, [userName]
        call    GetLine                 ; the line, without CR LF, and a NUL

        lea     ARG1, [msgHello]
        call    PutText
        lea     ARG1, [userName]
        call    PutText
        lea     ARG1, [msgIs]
        call    PutText
        lea     ARG1, [userName]
        call    TextLength
        mov     ARG1, rax
        call    PutSigned64
        lea     ARG1, [msgBytes]
        call    PutText
        lea     ARG1, [msgIntro]
        call    PutText

.ask:
        lea     ARG1, [msgPrompt]
        call    PutText
%ifdef CONSOLE_MS_ABI
        lea     rcx, [rsp + 32]         ; 16 bytes above the shadow space
        call    GetSigned64             ; RAX = RCX as passed
        movzx   edx, byte [rax + Signed64Result.errorFlag]
        mov     rax, [rax + Signed64Result.value]
%else
        call    GetSigned64             ; RAX = value, DL = errorFlag
%endif
        test    dl, dl
        jnz     .ask                    ; a bad line: the library said why
        test    rax, rax
        jz      .done                   ; 0, an empty line or the end of input

        mov     rbx, rax                ; RBX survives calls in both conventions
        mov     ARG1, rax
        call    PutSigned64
        lea     ARG1, [msgEquals]
        call    PutText
        mov     ARG1, rbx
        call    PutHex64
        lea     ARG1, [msgDie]
        call    PutText
        mov     ARG1, DIE_FACES
        call    RandomBelow             ; 0 to 5
        lea     ARG1, [rax + 1]
        call    PutSigned64
        call    PutNewline
        jmp     .ask

.done:
        lea     ARG1, [msgBye]
        call    PutText
        lea     ARG1, [userName]
        call    PutText
        lea     ARG1, [msgPeriod]
        call    PutText
        xor     ARG1, ARG1
        call    ExitProcess             ; does not return
