; HCLOSE - test child for KESTREL.  "HCLOSE n" closes handle n (one digit) of
; the program that started it, behind its back: the parent's job file table
; entry n becomes FFh (unused).  KESTREL's own calls on that handle then fail
; with DOS error 06h (invalid handle), the way its fatal errors 7 and 8 need.
; Reads the parent's segment at PSP:16h and its handle table pointer at 34h.
; Ends with exit code 0.

        cpu     8086
        bits    16
        org     100h

start:
        mov     al, [82h]               ; the digit after the tail's leading blank
        sub     al, '0'
        xor     ah, ah
        mov     bx, ax
        mov     es, [16h]               ; the parent's program segment prefix
        les     di, [es:34h]            ; its job file table
        mov     byte [es:di+bx], 0FFh
        mov     ax, 4C00h
        int     21h
