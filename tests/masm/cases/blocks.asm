; What every llvm-ml takes as it is, and anonymous labels: a structure,
; EQU and TEXTEQU, a macro with a LOCAL label, IF, DUP, SIZEOF and
; LENGTHOF, PROC FRAME with its unwind directives, and @@: twice in a file
; (which llvm-ml 14 takes once, and gets named apart).
include console_masm.inc

COUNT equ 3
greeting textequ <"blocks", 0>

Point STRUCT
  x dq ?
  y dq ?
Point ENDS

; SHOW_NUMBER value: writes value and a line break.
SHOW_NUMBER MACRO value
        LOCAL done
        mov     rcx, value
        call    PutSigned64
        call    PutNewline
        jmp     done
done:
ENDM

.data
heading db greeting
points  Point COUNT DUP (<>)
squares dq 1, 4, 9, 16

.code
ShowAll PROC FRAME
        push    rbx
        .PUSHREG rbx
        sub     rsp, 32
        .ALLOCSTACK 32
        .ENDPROLOG
        lea     rcx, heading
        call    PutText
        call    PutNewline
        mov     rbx, SIZEOF points
        SHOW_NUMBER rbx
        mov     rbx, LENGTHOF squares
        SHOW_NUMBER rbx
        xor     ebx, ebx                ; the sum of the squares, last first
        mov     ecx, LENGTHOF squares
        lea     rdx, squares
@@:     add     rbx, [rdx + rcx * 8 - 8]
        dec     rcx
        jnz     @B
        SHOW_NUMBER rbx
        mov     ecx, 5                  ; 5 + 4 + 3 + 2 + 1
        xor     ebx, ebx
@@:     add     rbx, rcx
        loop    @B
        SHOW_NUMBER rbx
IF COUNT EQ 3
        SHOW_NUMBER COUNT
ENDIF
        add     rsp, 32
        pop     rbx
        ret
ShowAll ENDP

main PROC
        sub     rsp, 40
        call    ShowAll
        xor     ecx, ecx
        call    ExitProcess
main ENDP
END main
