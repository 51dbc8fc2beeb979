; KEYRUN - test runner for KESTREL under DOSBox.
;
;       KEYRUN keyfile errfile program [command tail]
;
; Hooks INT 16h so that BIOS keyboard reads hand out the bytes of keyfile
; one by one (then the real keyboard), redirects its own standard error into
; errfile, runs program with the rest of the line as its command tail, taken
; verbatim (quotes included), and ends with the program's exit code.  "-" for
; keyfile or errfile means none.  Its own failures end with exit code 254.
;
; DOSBox's console device reads keys through INT 16h, while its type-ahead
; check looks only at the BIOS buffer, so keys fed this way survive the flush
; of INT 21h function 0Ch.

        cpu     8086
        bits    16
        org     100h

KEY_MAX         equ     512
STACK_SIZE      equ     512

section .text

start:
        cld
        mov     ax, ds
        cli
        mov     ss, ax
        mov     sp, stack_top
        sti

        ; Copy the tail and find the first three words.
        mov     si, 81h
        mov     di, line
        mov     cl, [80h]
        xor     ch, ch
        cmp     cx, 127
        jbe     .len_ok
        mov     cx, 127
.len_ok:
        rep     movsb
        mov     [line_end], di
        mov     byte [di], 0
        mov     si, line
        mov     bx, word_start
        mov     cx, 3
.next_word:
        call    skip_blanks
        cmp     si, [line_end]
        jae     usage
        mov     [bx], si
        call    skip_word
        mov     [bx + 6], si            ; word end
        inc     bx
        inc     bx
        loop    .next_word

        ; Everything after the program name, from the blank on, is the tail.
        mov     di, child_tail + 1
        mov     cx, [line_end]
        sub     cx, si
        mov     [child_tail], cl
        rep     movsb
        mov     byte [di], 13
        mov     cx, 3
        mov     bx, word_end
.terminate:
        mov     di, [bx]
        mov     byte [di], 0
        inc     bx
        inc     bx
        loop    .terminate

        ; Key file
        mov     word [key_len], 0
        mov     word [key_pos], 0
        mov     dx, [word_start]
        call    is_dash
        je      .no_keys
        mov     ax, 3D00h
        int     21h
        jc      fail
        mov     bx, ax
        mov     ah, 3Fh
        mov     cx, KEY_MAX
        mov     dx, key_buf
        int     21h
        jc      fail
        mov     [key_len], ax
        mov     ah, 3Eh
        int     21h
.no_keys:

        ; Standard error into errfile
        mov     word [saved_err], 0
        mov     dx, [word_start + 2]
        call    is_dash
        je      .no_err
        mov     ah, 45h
        mov     bx, 2
        int     21h
        jc      fail
        mov     [saved_err], ax
        mov     ah, 3Ch
        xor     cx, cx
        int     21h
        jc      fail
        mov     bx, ax
        mov     ah, 46h
        mov     cx, 2
        int     21h
        jc      fail
        mov     ah, 3Eh
        int     21h
.no_err:

        mov     ax, 3516h
        int     21h
        mov     [old16], bx
        mov     [old16 + 2], es
        push    ds
        pop     es
        mov     ax, 2516h
        mov     dx, hook16
        int     21h

        ; Keep only our own memory, then run the program.
        mov     bx, stack_top + 15
        mov     cl, 4
        shr     bx, cl
        mov     ah, 4Ah
        int     21h
        mov     [exec_tail_seg], ds
        mov     [exec_fcb1_seg], ds
        mov     [exec_fcb2_seg], ds
        mov     dx, [word_start + 4]
        mov     bx, exec_block
        mov     ax, 4B00h
        mov     [cs:exec_sp], sp
        int     21h
        cli
        mov     bx, cs
        mov     ss, bx
        mov     sp, [cs:exec_sp]
        sti
        mov     ds, bx
        mov     es, bx
        cld
        sbb     bx, bx
        mov     [exec_failed], bx

        push    ds
        lds     dx, [old16]
        mov     ax, 2516h
        int     21h
        pop     ds
        mov     bx, [saved_err]
        test    bx, bx
        jz      .err_back
        mov     ah, 46h
        mov     cx, 2
        int     21h
.err_back:
        cmp     word [exec_failed], 0
        jne     fail
        mov     ah, 4Dh
        int     21h
        mov     ah, 4Ch
        int     21h

usage:
        mov     dx, usage_text
        mov     cx, usage_len
        jmp     short fail_write
fail:
        mov     dx, fail_text
        mov     cx, fail_len
fail_write:
        mov     bx, 1
        mov     ah, 40h
        int     21h
        mov     ax, 4CFEh
        int     21h

; DS:DX = word; ZF set when it is "-".
is_dash:
        mov     di, dx
        cmp     word [di], '-'
        ret

skip_blanks:
        cmp     si, [line_end]
        jae     .done
        cmp     byte [si], ' '
        ja      .done
        inc     si
        jmp     short skip_blanks
.done:
        ret

skip_word:
        cmp     si, [line_end]
        jae     .done
        cmp     byte [si], ' '
        jbe     .done
        inc     si
        jmp     short skip_word
.done:
        ret

; INT 16h: reads (00h, 10h) and peeks (01h, 11h) take the fed keys first.
hook16:
        cmp     ah, 00h
        je      .read
        cmp     ah, 10h
        je      .read
        cmp     ah, 01h
        je      .peek
        cmp     ah, 11h
        je      .peek
.chain:
        jmp     far [cs:old16]
.read:
        push    si
        mov     si, [cs:key_pos]
        cmp     si, [cs:key_len]
        jae     .chain_pop
        mov     al, [cs:key_buf + si]
        inc     si
        mov     [cs:key_pos], si
        pop     si
        xor     ah, ah                  ; no scan code, as for an Alt+keypad character
        iret
.peek:
        push    si
        mov     si, [cs:key_pos]
        cmp     si, [cs:key_len]
        jae     .chain_pop
        mov     al, [cs:key_buf + si]
        pop     si
        xor     ah, ah
        push    bp
        mov     bp, sp
        and     word [bp + 6], 0FFBFh   ; ZF clear in the caller's flags: a key waits
        pop     bp
        iret
.chain_pop:
        pop     si
        jmp     short .chain

section .data

usage_text      db      "KEYRUN keyfile errfile program [command tail]", 13, 10
usage_len       equ     $ - usage_text
fail_text       db      "KEYRUN: failed", 13, 10
fail_len        equ     $ - fail_text

exec_block:
        dw      0
        dw      child_tail
exec_tail_seg   dw      0
        dw      blank_fcb
exec_fcb1_seg   dw      0
        dw      blank_fcb
exec_fcb2_seg   dw      0
blank_fcb       db      0, "           "
                times 25 db 0

section .bss align=2

old16           resw    2
key_len         resw    1
key_pos         resw    1
saved_err       resw    1
exec_sp         resw    1
exec_failed     resw    1
line_end        resw    1
word_start      resw    3
word_end        resw    3
line            resb    128
child_tail      resb    130
key_buf         resb    KEY_MAX
stack_bottom    resb    STACK_SIZE
stack_top:
