; LAUNCH - test parent for KESTREL.  "LAUNCH tailfile program" runs program
; with the first 128 bytes of tailfile as its raw command tail: byte 0 is the
; length byte, the rest the text, with no carriage return added.  This gives
; the child tails that no command prompt can type (a length byte above 127,
; no closing carriage return).  Ends with the child's exit code, or FEh when
; the tail file cannot be read or the program cannot be started.

        cpu     8086
        bits    16
        org     100h

start:
        cld
        mov     ax, ds
        cli
        mov     ss, ax
        mov     sp, stack_top
        sti
        ; First word of our own tail: the tail file; second word: the program.
        mov     si, 81h
        call    skip_blanks
        mov     dx, si
        call    end_word
        call    skip_blanks
        mov     [program], si
        call    end_word

        mov     ax, 3D00h               ; open the tail file for reading
        int     21h
        jc      fail
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, 128
        mov     dx, tail
        int     21h
        jc      fail
        mov     ah, 3Eh
        int     21h

        mov     bx, (stack_top - start + 100h + 15) / 16
        mov     ah, 4Ah                 ; keep only this program's memory
        int     21h
        mov     [tail_seg], ds
        mov     [fcb1_seg], ds
        mov     [fcb2_seg], ds
        mov     dx, [program]
        mov     bx, exec_block
        mov     ax, 4B00h
        mov     [cs:saved_sp], sp
        int     21h
        cli                             ; DOS 2 keeps no registers across EXEC
        mov     bx, cs
        mov     ss, bx
        mov     sp, [cs:saved_sp]
        sti
        mov     ds, bx
        mov     es, bx
        jc      fail
        mov     ah, 4Dh                 ; the child's exit code
        int     21h
        mov     ah, 4Ch
        int     21h

fail:
        mov     ax, 4CFEh
        int     21h

skip_blanks:
        cmp     byte [si], ' '
        jne     .done
        inc     si
        jmp     skip_blanks
.done:  ret

; Ends the word at si with a zero byte; si then points past it.
end_word:
        cmp     byte [si], ' '
        jbe     .done
        inc     si
        jmp     end_word
.done:  mov     byte [si], 0
        inc     si
        ret

exec_block:
        dw      0                       ; the child gets a copy of our environment
        dw      tail
tail_seg:
        dw      0
        dw      fcb
fcb1_seg:
        dw      0
        dw      fcb
fcb2_seg:
        dw      0
fcb:    db      0, "           "
        times   25 db 0
saved_sp:
        dw      0
program:
        dw      0
tail:   times   130 db 0
        times   512 db 0
stack_top:
