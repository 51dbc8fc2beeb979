; KESTREL - runs a DOS program with its standard error (handle 2) redirected
; into a file, waits for it, puts standard error back and ends with the
; child's exit code.
;
;       KESTREL target execfile [command line]
;
; A tiny-model .COM program for DOS 3.0 and later, built with
; nasm -f bin.  All state is static; there is no heap.

        cpu     8086
        bits    16
        org     100h

STACK_SIZE      equ     1024            ; our own stack, inside the program's segment
TAIL_MAX        equ     127             ; text bytes of a DOS command tail
MAX_ARGS        equ     64              ; 127 bytes hold at most 64 words
PSP_TAIL_LEN    equ     80h
PSP_TAIL        equ     81h
PSP_ENV         equ     2Ch
BELL            equ     7

section .text

; ---------------------------------------------------------------------------
; Start-up: version check, own stack, memory shrink, command-tail split.
; ---------------------------------------------------------------------------
start:
        mov     ax, 3000h               ; AL = 0 stays 0 on DOS 1.x
        int     21h
        mov     [dos_major], al
        mov     [dos_minor], ah
        cmp     al, 2
        jae     .dos2
        mov     dx, need_dos2
        mov     ah, 09h
        int     21h
        push    cs                      ; a .COM runs with CS = PSP; PSP:0000
        xor     ax, ax                  ; holds INT 20h, DOS 1's way to end
        push    ax
        retf

.dos2:
        mov     [psp_seg], cs
        mov     [data_seg], ds
        mov     ax, [PSP_ENV]
        mov     [env_seg], ax

        ; DOS gives a .COM all free memory; keep only the image and our
        ; stack so that EXEC finds room for the child.
        mov     ax, ds
        cli
        mov     ss, ax
        mov     sp, stack_top
        sti
        mov     bx, stack_top + 15
        mov     cl, 4
        shr     bx, cl                  ; paragraphs counted from the PSP
        mov     es, [psp_seg]
        mov     ah, 4Ah
        int     21h                     ; a failure shows up later as a failed EXEC
        push    ds
        pop     es
        cld

        ; Split a copy of the command tail, kept on the stack, into words.
        sub     sp, TAIL_MAX + 1        ; the copy and its closing zero
        mov     di, sp
        mov     bx, di                  ; BX = start of the copy
        mov     cl, [PSP_TAIL_LEN]
        xor     ch, ch
        cmp     cx, TAIL_MAX
        jbe     .len_ok
        mov     cx, TAIL_MAX            ; never trust the length byte further
.len_ok:
        mov     si, PSP_TAIL
        rep     movsb
        mov     byte [di], 0            ; DI = end of the copy

        ; A double quote toggles quoting and becomes a zero, so it always
        ; ends the word before it; outside quotes every byte of 32 or less
        ; becomes a zero.
        mov     si, bx
        xor     dl, dl                  ; DL = 1 inside quotes
.mark:
        cmp     si, di
        jae     .marked
        mov     al, [si]
        cmp     al, '"'
        jne     .not_quote
        xor     dl, 1
        mov     byte [si], 0
        jmp     short .mark_next
.not_quote:
        test    dl, dl
        jnz     .mark_next
        cmp     al, ' '
        ja      .mark_next
        mov     byte [si], 0
.mark_next:
        inc     si
        jmp     short .mark
.marked:

        ; Every maximal run of non-zero bytes is one argument.
        sub     sp, MAX_ARGS * 2
        mov     bp, sp                  ; BP = argument pointers
        mov     si, bx
        mov     bx, bp
        xor     cx, cx                  ; CX = argument count
.scan:
        cmp     si, di
        jae     .split_done
        lodsb
        test    al, al
        jz      .scan
        cmp     cx, MAX_ARGS
        jae     .in_word
        lea     ax, [si - 1]
        mov     [bx], ax
        inc     bx
        inc     bx
        inc     cx
.in_word:
        cmp     si, di
        jae     .split_done
        lodsb
        test    al, al
        jnz     .in_word
        jmp     short .scan
.split_done:

        mov     si, bp
        call    main                    ; AL = exit code
        mov     ah, 4Ch
        int     21h

; ---------------------------------------------------------------------------
; main: CX = argument count, SI = argument pointers.  Returns AL = the
; child's exit code; every failure leaves through fatal_error instead.
; ---------------------------------------------------------------------------
main:
        mov     [arg_count], cx
        mov     [arg_vector], si
        push    bp
        mov     bp, sp
        sub     sp, 2
%define target_handle word [bp - 2]

        mov     bx, 2
        mov     dx, banner
        mov     cx, banner_len
        call    write_handle

        cmp     word [arg_count], 2
        jae     .have_args
        mov     bl, 0
        jmp     fatal_error
.have_args:
        cmp     byte [dos_major], 3
        jae     .dos3
        mov     bl, 2
        jmp     fatal_error
.dos3:
        mov     ah, 45h
        mov     bx, 2
        int     21h
        jnc     .dup_ok
        mov     bl, 3
        jmp     fatal_error
.dup_ok:
        mov     [saved_stderr], ax

        ; Command tail: a space, the third argument, a carriage return; the
        ; length byte counts the space and the text.  Empty with two arguments.
        mov     di, command_tail + 1
        cmp     word [arg_count], 2
        jbe     .tail_done
        mov     si, [arg_vector]
        mov     si, [si + 4]
        mov     al, ' '
        stosb
.tail_copy:
        lodsb
        test    al, al
        jz      .tail_done
        cmp     di, command_tail + TAIL_MAX
        jae     .tail_done              ; keep the last byte for the CR
        stosb
        jmp     short .tail_copy
.tail_done:
        mov     ax, di
        sub     ax, command_tail + 1
        mov     [command_tail], al
        mov     byte [di], 13

        ; Open the target for writing; if that fails, create it new.
        mov     si, [arg_vector]
        mov     dx, [si]
        mov     ax, 3D01h
        int     21h
        jc      .create
        mov     target_handle, ax

        mov     bx, 2
        mov     dx, warn_exists
        mov     cx, warn_exists_len
        call    write_handle
        mov     ax, 'y' | ('n' << 8)
        call    question
        cmp     al, 'n'
        jne     .continue
        mov     bl, 1
        jmp     fatal_error
.continue:
        mov     bx, 2
        mov     dx, ask_mode
        mov     cx, ask_mode_len
        call    write_handle
        mov     ax, 'o' | ('a' << 8)
        call    question
        cmp     al, 'a'
        mov     ax, 4202h               ; append: from the end
        je      .seek
        mov     ax, 4200h               ; overwrite: from the start
.seek:
        mov     bx, target_handle
        xor     cx, cx
        xor     dx, dx
        int     21h
        mov     ah, 40h                 ; writing nothing truncates the file here
        mov     bx, target_handle
        xor     cx, cx
        int     21h
        jmp     short .redirect

.create:
        mov     ah, 5Bh                 ; DX still points at the name
        xor     cx, cx
        int     21h
        jnc     .created
        mov     bl, 4
        jmp     fatal_error
.created:
        mov     target_handle, ax

.redirect:
        mov     ah, 46h
        mov     bx, target_handle
        mov     cx, 2
        int     21h
        jnc     .redirected
        mov     bl, 5
        jmp     fatal_error
.redirected:

        mov     [exec_tail_seg], ds
        mov     [exec_fcb1_seg], ds
        mov     [exec_fcb2_seg], ds
        mov     si, [arg_vector]
        mov     dx, [si + 2]
        mov     bx, exec_block
        mov     ax, 4B00h
        push    bp
        mov     [cs:exec_sp], sp        ; EXEC on early DOS keeps no register
        int     21h
        cli
        mov     bx, cs
        mov     ss, bx
        mov     sp, [cs:exec_sp]
        sti
        mov     ds, bx
        mov     es, bx
        cld
        pop     bp                      ; CF of the EXEC is still intact
        jnc     .ran
        mov     bl, 6
        jmp     fatal_error
.ran:

        mov     ah, 46h
        mov     bx, [saved_stderr]
        mov     cx, 2
        int     21h
        mov     word [saved_stderr], 0  ; restored, or not to be tried again
        jnc     .restored
        mov     bl, 7
        jmp     fatal_error
.restored:

        mov     ah, 3Eh
        mov     bx, target_handle
        int     21h
        jnc     .closed
        mov     bl, 8
        jmp     fatal_error
.closed:

        mov     ah, 4Dh
        int     21h                     ; AL = the child's exit code
        mov     sp, bp
        pop     bp
        ret
%undef target_handle

; ---------------------------------------------------------------------------
; question: AL = first letter, AH = second letter (both lower case).
; Returns AL = the letter answered; anything else repeats the short prompt.
; ---------------------------------------------------------------------------
question:
        mov     [reprompt + 3], al
        mov     [reprompt + 5], ah
.ask:
        mov     ax, 0C01h               ; flush type-ahead, read with echo
        int     21h
        or      al, 20h                 ; fold to lower case
        cmp     al, [reprompt + 3]
        je      .answered
        cmp     al, [reprompt + 5]
        je      .answered
        mov     bx, 2
        mov     dx, reprompt
        mov     cx, reprompt_len
        call    write_handle
        jmp     short .ask
.answered:
        ret

; ---------------------------------------------------------------------------
; fatal_error: BL = error number 0..8, AX = the DOS error code of the failed
; call (numbers 3 to 8).  Writes the message to standard output, puts
; standard error back if it was moved, and ends with exit code 255.
; ---------------------------------------------------------------------------
fatal_error:
        mov     [dos_error], ax
        mov     [error_number], bl
        cmp     bl, 3
        jb      .message
        mov     bx, 1
        mov     dx, error_prefix
        mov     cx, error_prefix_len
        call    write_handle
.message:
        mov     bl, [error_number]
        xor     bh, bh
        shl     bx, 1
        shl     bx, 1
        mov     dx, [message_table + bx]
        mov     cx, [message_table + bx + 2]
        mov     bx, 1
        call    write_handle

        cmp     byte [error_number], 3
        jb      .restore
        ; The code in hexadecimal, two digits at least ("0ah"), four when
        ; its high byte is set.
        mov     di, code_text
        mov     ax, [dos_error]
        test    ah, ah
        jz      .low_byte
        mov     al, ah
        call    put_hex_byte
        mov     al, [dos_error]
.low_byte:
        call    put_hex_byte
        mov     al, 'h'
        stosb
        mov     ax, 13 | (10 << 8)
        stosw
        mov     al, BELL
        stosb
        mov     bx, 1
        mov     dx, dos_error_prefix
        mov     cx, dos_error_prefix_len
        call    write_handle
        mov     bx, 1
        mov     dx, code_text
        mov     cx, di
        sub     cx, dx
        call    write_handle

.restore:
        mov     bx, [saved_stderr]
        test    bx, bx
        jz      .exit
        mov     ah, 46h
        mov     cx, 2
        int     21h                     ; nothing more to do if this fails
.exit:
        mov     ax, 4CFFh
        int     21h

; AL = byte; stores its two hex digits at ES:DI.
put_hex_byte:
        mov     ah, al
        mov     cl, 4
        shr     al, cl
        mov     bx, hex_digits
        xlat
        stosb
        mov     al, ah
        and     al, 0Fh
        xlat
        stosb
        ret

; BX = handle, DS:DX = text, CX = length.
write_handle:
        mov     ah, 40h
        int     21h
        ret

; ---------------------------------------------------------------------------
; Data
; ---------------------------------------------------------------------------
section .data

need_dos2       db      "Need DOS 2.0+$"

banner          db      "KESTREL - Redirect STDERR Output To A File Utility", 13, 10
banner_len      equ     $ - banner

warn_exists     db      10, "WARNING:  Redirection File Exists. Continue? (y/n): ", BELL
warn_exists_len equ     $ - warn_exists
ask_mode        db      13, 10, "Overwrite or Append? (o/a): "
ask_mode_len    equ     $ - ask_mode
reprompt        db      "? (y/n): "             ; the letters are set before each question
reprompt_len    equ     $ - reprompt

error_prefix    db      13, 10, "Error: "
error_prefix_len equ    $ - error_prefix
dos_error_prefix db     13, 10, "DOS Error: "
dos_error_prefix_len equ $ - dos_error_prefix
hex_digits      db      "0123456789abcdef"

msg0    db      10, "Usage:", 13, 10
        db      9, "KESTREL target execfile [command line]", 13, 10
        db      9, 9, "target is file to which STDERR will be redirected", 13, 10
        db      9, 9, "execfile is the [drive:full path]filename.ext of program to execute", 13, 10
        db      9, 9, "command line is optional command line for execfile", 13, 10, 10
msg0_len equ    $ - msg0
msg1    db      13, 10, 10, "KESTREL terminated at user's request.", BELL
msg1_len equ    $ - msg1
msg2    db      13, 10, 10, "DOS must be version 3.0 or later.", BELL
msg2_len equ    $ - msg2
msg3    db      "Unable to duplicate STDERR filehandle."
msg3_len equ    $ - msg3
msg4    db      "Unable to create redirection file."
msg4_len equ    $ - msg4
msg5    db      "Unable to force STDERR to redirection filehandle."
msg5_len equ    $ - msg5
msg6    db      "Unable to load and execute program."
msg6_len equ    $ - msg6
msg7    db      "Unable to restore STDERR."
msg7_len equ    $ - msg7
msg8    db      "Unable to close redirection file."
msg8_len equ    $ - msg8

; (offset, length) of each message, by error number
message_table:
        dw      msg0, msg0_len
        dw      msg1, msg1_len
        dw      msg2, msg2_len
        dw      msg3, msg3_len
        dw      msg4, msg4_len
        dw      msg5, msg5_len
        dw      msg6, msg6_len
        dw      msg7, msg7_len
        dw      msg8, msg8_len

saved_stderr    dw      0               ; duplicate of handle 2; 0 = nothing to restore

; EXEC parameter block (function 4Bh, subfunction 00h); segments set at run time
exec_block:
        dw      0                       ; environment: a copy of ours
        dw      command_tail
exec_tail_seg   dw      0
        dw      default_fcb
exec_fcb1_seg   dw      0
        dw      default_fcb
exec_fcb2_seg   dw      0

default_fcb     db      "           "   ; eleven spaces, then zeros
                times 26 db 0

section .bss align=2

dos_major       resb    1
dos_minor       resb    1
error_number    resb    1
                resb    1
psp_seg         resw    1
data_seg        resw    1
env_seg         resw    1
arg_count       resw    1
arg_vector      resw    1
dos_error       resw    1
exec_sp         resw    1
code_text       resb    8
command_tail    resb    1 + TAIL_MAX    ; length byte, then text and CR

                resb    ($ - $$) & 1     ; word-aligned stack
stack_bottom    resb    STACK_SIZE
stack_top:
