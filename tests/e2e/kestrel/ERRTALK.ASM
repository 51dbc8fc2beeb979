; ERRTALK - test child for KESTREL.  Writes
;       "ERRTALK stderr [<command tail>]" CR LF      to handle 2
;       "ERRTALK stdout" CR LF                       to handle 1
; and ends with the exit code given by the first decimal number of its
; command tail (0 when there is none, taken modulo 256).

        cpu     8086
        bits    16
        org     100h

start:
        cld
        mov     bx, 2
        mov     dx, err_head
        mov     cx, err_head_len
        call    write_handle
        mov     bx, 2
        mov     dx, 81h
        mov     cl, [80h]
        xor     ch, ch
        cmp     cx, 127
        jbe     .len_ok
        mov     cx, 127
.len_ok:
        call    write_handle
        mov     bx, 2
        mov     dx, err_tail
        mov     cx, err_tail_len
        call    write_handle

        mov     bx, 1
        mov     dx, out_line
        mov     cx, out_line_len
        call    write_handle

        ; exit code: skip blanks, then decimal digits
        mov     si, 81h
        mov     cl, [80h]
        xor     ch, ch
        xor     dl, dl                  ; DL = exit code
.skip:
        jcxz    .done
        lodsb
        dec     cx
        cmp     al, ' '
        je      .skip
        cmp     al, 9
        je      .skip
.digit:
        sub     al, '0'
        cmp     al, 9
        ja      .done
        mov     bh, al
        mov     al, dl
        mov     bl, 10
        mul     bl                      ; AX = code * 10
        add     al, bh
        mov     dl, al
        jcxz    .done
        lodsb
        dec     cx
        jmp     short .digit
.done:
        mov     al, dl
        mov     ah, 4Ch
        int     21h

write_handle:
        mov     ah, 40h
        int     21h
        ret

err_head        db      "ERRTALK stderr ["
err_head_len    equ     $ - err_head
err_tail        db      "]", 13, 10
err_tail_len    equ     $ - err_tail
out_line        db      "ERRTALK stdout", 13, 10
out_line_len    equ     $ - out_line
