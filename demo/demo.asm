; The Zentrix open demo: a title picture blitted from banked ROM, text from a small font,
; a ball that bounces every frame, a tune on both wave channels and the noise channel,
; every button and the stylus answered on screen, and the serial port echoing what it
; receives. Assemble with zentrix-asm; make_assets.py draws title.bin and sprites.bin.
;
; Memory: code and vectors in ROM bank 0 (logical 1000h-1FFFh after reset), tables and
; texts in 8 KB bank 6 (physical C000h) shown at 4000h through MMU2, the title picture
; and the sprite sheet in the blitter's 16 KB banks 1 and 2 (physical 4000h and 8000h).
; The screen is 200 columns by 160 rows, drawn into the hidden page and then shown.

WIDTH       EQU 200
BALL_XMAX   EQU WIDTH - 16
BALL_YMIN   EQU 50
BALL_YMAX   EQU 100
TEMPO       EQU 8               ; frames per step of the tune
STEPS       EQU 32
RX_LEN      EQU 16
DMA_OPAQUE  EQU 83h             ; DMC: start, ROM -> VRAM, opaque
DMA_SPRITE  EQU 82h             ; DMC: start, ROM -> VRAM, shade 0 transparent
PAL_PLAIN   EQU 0E4h            ; DMPL: every shade as it is
PAL_KEY     EQU 80h             ; white paper, dark grey ink
PAL_HELD    EQU 03h             ; black paper, white ink
SGC_ON      EQU 83h             ; master, channel 0, channel 1
SGC_NOISE   EQU 04h

; ---- Variables in internal RAM (register space 80h-FFh; the stack grows down from FFh) ----
            ORG 0080h
frame:      DS 2                ; frames since the start
frame_flag: DS 1                ; set by the LCDC interrupt
back:       DS 1                ; page being drawn, 0 or 1
dest_page:  DS 1                ; back << 1, the blitter's destination page bit
palette:    DS 1
ball_x:     DS 1
ball_y:     DS 1
ball_dx:    DS 1
ball_dy:    DS 1
keys:       DS 2                ; held buttons, 1 = held (P0 and P1 bits of the scans)
touch_col:  DS 1
touch_row:  DS 1
touches:    DS 1
sound_on:   DS 1                ; SGC as last written
tick:       DS 1
step:       DS 1
vol0:       DS 1
vol1:       DS 1
noise_len:  DS 1
marks:      DS 1                ; entries of mark_list
rx_buf:     DS RX_LEN           ; the last bytes received
vars_end:

touch_map   EQU 0200h           ; one byte per touch-grid point, 13 x 10
mark_list   EQU 0300h           ; screen column and row of each point touched

; ---- Interrupt vectors and start ----
            ORG 1000h
vectors:    DW dma_done         ; 0 DMA
            DW ignore           ; 1 timer 0
            DW ignore, ignore   ; 2, 3
            DW uart_isr         ; 4 UART
            DW ignore, ignore   ; 5, 6
            DW lcdc_isr         ; 7 LCDC, once a frame
            DW ignore, ignore, ignore, ignore, ignore  ; 8-12
            DW pio_isr          ; 13 touch screen
            DW ignore, ignore   ; 14 watchdog, 15 NMI / illegal instruction

start:      DI                  ; 1020h, where a reset starts
            MOV SYS,#00h        ; 8-bit stack in page 0
            MOV SPL,#00h
            MOV PS0,#00h        ; working registers at 00h-0Fh, level 0
            MOV MMU2,#BANK(tables)
            MOV LCV,#20h        ; 200 columns
            MOV LCH,#00h        ; 160 rows
            MOV LCC,#00h
            ; Clear the variables and the touch map.
            MOV r0,#frame
            MOV r1,#vars_end - frame
.clear:     CLR @r0
            INC r0
            DBNZ r1,.clear
            MOVW rr8,#touch_map
            MOV r0,#0
            MOV r1,#130
.clear_map: MOV (rr8)+,r0
            DBNZ r1,.clear_map
            MOV r0,#rx_buf
            MOV r1,#RX_LEN
            MOV r2,#' '
.clear_rx:  MOV (r0)+,r2
            DBNZ r1,.clear_rx
            MOV R(back),#1
            MOV R(dest_page),#2
            MOV R(ball_x),#30
            MOV R(ball_y),#60
            MOV R(ball_dx),#2
            MOV R(ball_dy),#1
            MOV R(tick),#1
            CALL sound_init
            ; Ports: P1-P3 select the key lines; P3C bit 7 lets the stylus interrupt.
            MOV P0C,#00h
            MOV P1C,#00h
            MOV P2C,#00h
            MOV P3C,#80h
            MOV P1,#0FFh
            MOV P2,#0FFh
            MOV P3,#10h
            ; Serial port: 9600 baud (TM0D = 15), receive and transmit on.
            MOV TM0C,#00h
            MOV TM0D,#15
            MOV UARTC,#18h
            MOV IR0,#00h
            MOV IR1,#00h
            MOV IE0,#89h        ; DMA, UART, LCDC
            MOV IE1,#04h        ; touch screen
            EI

; ---- Main loop: one picture a frame ----
main:       HALT                ; until an interrupt (DMC bit 7 is clear)
            CMP R(frame_flag),#0
            BR Z,main
            MOV R(frame_flag),#0
            CALL draw_frame
            BBS R(back),#0,.show1
            MOV LCC,#00h        ; page 0 drawn: show it, draw page 1 next
            MOV R(back),#1
            MOV R(dest_page),#2
            BR main
.show1:     MOV LCC,#40h
            MOV R(back),#0
            MOV R(dest_page),#0
            BR main

draw_frame: MOV R(palette),#PAL_PLAIN
            ; The title picture, all of it.
            MOV r0,#0
            MOV r1,#0
            MOV r2,#159
            MOV r3,#WIDTH - 1
            MOV r4,#0
            MOV r5,#0
            MOV r6,#DMA_OPAQUE
            MOV r7,#PHYS(title) >> 14
            CALL blit
            CALL move_ball
            MOV r0,#32          ; the ball: sheet row 32, column 0, 16 x 16
            MOV r1,#0
            MOV r2,#15
            MOV r3,#15
            MOV r4,R(ball_y)
            MOV r5,R(ball_x)
            MOV r6,#DMA_SPRITE
            MOV r7,#PHYS(sprites) >> 14
            CALL blit
            CALL draw_marks
            CALL draw_keys
            MOV R(palette),#PAL_PLAIN
            MOV r10,#FRAME_X
            MOV r11,#FRAME_Y
            MOV r0,R(frame)
            CALL hex8
            MOV r0,R(frame + 1)
            CALL hex8
            MOV r10,#TOUCH_X
            MOV r11,#TOUCH_Y
            CMP R(touches),#0
            BR Z,.no_touch
            MOV r0,R(touch_col)
            CALL hexdigit
            MOV r0,#','
            CALL draw_char
            MOV r0,R(touch_row)
            CALL hexdigit
            BR .rx
.no_touch:  MOVW rr8,#text_none
            CALL print
.rx:        MOVW rr8,#rx_buf
            MOV r10,#RX_X
            MOV r11,#RX_Y
            MOV r12,#RX_LEN
.rx_char:   MOV r0,(rr8)+
            CALL draw_char
            DEC r12
            BR NZ,.rx_char
            RET

; The bouncing ball: it turns at the edges of its box.
move_ball:  ADD R(ball_x),R(ball_dx)
            CMP R(ball_x),#BALL_XMAX
            BR ULE,.x_ok
            NEG R(ball_dx)
            ADD R(ball_x),R(ball_dx)
            ADD R(ball_x),R(ball_dx)
.x_ok:      ADD R(ball_y),R(ball_dy)
            CMP R(ball_y),#BALL_YMIN
            BR C,.turn_y
            CMP R(ball_y),#BALL_YMAX
            BR ULE,.y_ok
.turn_y:    NEG R(ball_dy)
            ADD R(ball_y),R(ball_dy)
            ADD R(ball_y),R(ball_dy)
.y_ok:      RET

; A mark on every touch-grid point the stylus has touched (the list the touch
; interrupt keeps: column and row on the screen, two bytes a mark).
draw_marks: CMP R(marks),#0
            BR Z,.done
            MOVW rr12,#mark_list
            MOV r14,R(marks)
.mark:      MOV r5,(rr12)+      ; screen column
            MOV r4,(rr12)+      ; screen row
            MOV r0,#32          ; the mark: sheet row 32, column 16, 8 x 8
            MOV r1,#16
            MOV r2,#7
            MOV r3,#7
            MOV r6,#DMA_SPRITE
            MOV r7,#PHYS(sprites) >> 14
            CALL blit
            DEC r14
            BR NZ,.mark
.done:      RET

; The caps of the held buttons, black with a white caption (the picture has them all
; as they look while released).
draw_keys:  MOVW rr12,#key_caps
            MOV r14,#CAPS
            MOV R(palette),#PAL_HELD
.key:       MOV r0,(rr12)+      ; byte of keys
            MOV r1,(rr12)+      ; bit mask
            MOV r3,#keys
            ADD r3,r0
            MOV r3,@r3
            AND r3,r1
            BR NZ,.held
            ADDW rr12,#5        ; on to the next cap
            BR .next
.held:      MOV r2,(rr12)+
            MOV r10,r2          ; column
            MOV r2,(rr12)+
            MOV r11,r2          ; row
            MOV r0,#40          ; the cap: a blank part of the sheet
            MOV r1,#64
            MOV r2,#CAP_H - 1
            MOV r3,#CAP_W - 1
            MOV r4,r11
            MOV r5,r10
            MOV r6,#DMA_OPAQUE
            MOV r7,#PHYS(sprites) >> 14
            CALL blit
            MOV r0,(rr12)+      ; where the caption starts in the cap
            ADD r10,r0
            MOV r0,(rr12)+
            CALL draw_char
            MOV r0,(rr12)+
            CALL draw_char
.next:      DEC r14
            BR NZ,.key
            RET

; Text: the string at rr8 (ending in 0) from column r10, row r11.
print:      MOV r0,(rr8)+
            CMP r0,#0
            BR Z,.done
            CALL draw_char
            BR print
.done:      RET

; Two hexadecimal digits of r0.
hex8:       MOV r15,r0
            SWAP r0
            AND r0,#0Fh
            CALL hexdigit
            MOV r0,r15
            AND r0,#0Fh
hexdigit:   CMP r0,#10
            BR C,.digit
            ADD r0,#'A' - 10
            BR draw_char
.digit:     ADD r0,#'0'

; Character r0 at column r10, row r11; r10 moves on by 6. Uses r0-r7.
draw_char:  CMP r0,#' '
            BR C,.other
            CMP r0,#128
            BR C,.known
.other:     MOV r0,#'?'
.known:     SUB r0,#' '
            MOV r1,r0
            AND r1,#31
            SLL r1
            SLL r1
            SLL r1              ; sheet column: (glyph & 31) * 8
            AND r0,#0E0h
            SRL r0
            SRL r0              ; sheet row: (glyph >> 5) * 8
            MOV r2,#7
            MOV r3,#5
            MOV r4,r11
            MOV r5,r10
            MOV r6,#DMA_OPAQUE
            MOV r7,#PHYS(sprites) >> 14
            CALL blit
            ADD r10,#6
            RET

; One transfer: source row r0, column r1, rows - 1 r2, columns - 1 r3, to row r4,
; column r5 of the hidden page; DMC r6, ROM bank r7, shade map from palette.
blit:       MOV DMX1,r0
            MOV DMY1,r1
            MOV DMDX,r2
            MOV DMDY,r3
            MOV DMX2,r4
            MOV DMY2,r5
            MOV DMBR,r7
            MOV DMPL,R(palette)
            MOV DMVP,R(dest_page)
            MOV DMC,r6
            HALT                ; the transfer, then the DMA interrupt ends the halt
            MOV DMC,#00h
            RET

; ---- Sound ----
sound_init: MOV SGC,#00h
            MOV SG0W0,#77h      ; channel 0: a square wave
            MOV SG0W1,#77h
            MOV SG0W2,#77h
            MOV SG0W3,#77h
            MOV SG0W4,#77h
            MOV SG0W5,#77h
            MOV SG0W6,#77h
            MOV SG0W7,#77h
            MOV SG0W8,#88h
            MOV SG0W9,#88h
            MOV SG0W10,#88h
            MOV SG0W11,#88h
            MOV SG0W12,#88h
            MOV SG0W13,#88h
            MOV SG0W14,#88h
            MOV SG0W15,#88h
            MOV SG1W0,#10h      ; channel 1: a triangle
            MOV SG1W1,#32h
            MOV SG1W2,#54h
            MOV SG1W3,#76h
            MOV SG1W4,#67h
            MOV SG1W5,#45h
            MOV SG1W6,#23h
            MOV SG1W7,#01h
            MOV SG1W8,#0EFh
            MOV SG1W9,#0CDh
            MOV SG1W10,#0ABh
            MOV SG1W11,#89h
            MOV SG1W12,#98h
            MOV SG1W13,#0BAh
            MOV SG1W14,#0DCh
            MOV SG1W15,#0FEh
            MOV SG0L,#0
            MOV SG1L,#0
            MOV SG2L,#0
            MOV SG2TH,#00h      ; noise clocked fast: a hiss
            MOV SG2TL,#08h
            MOV R(sound_on),#SGC_ON
            MOV SGC,R(sound_on)
            RET

; One frame of the tune: a step every TEMPO frames, the envelopes every frame.
music:      DEC R(tick)
            BR NZ,.envelope
            MOV R(tick),#TEMPO
            MOV r0,R(step)
            MOVW rr2,#melody
            CALL step_entry
            BR Z,.bass
            CALL period
            MOV SG0TH,r6
            MOV SG0TL,r7
            MOV R(vol0),#31
.bass:      MOVW rr2,#bass
            CALL step_entry
            BR Z,.drum
            CALL period
            MOV SG1TH,r6
            MOV SG1TL,r7
            MOV R(vol1),#28
.drum:      MOVW rr2,#drums
            CALL step_entry
            BR Z,.next
            MOV SG2L,r4
            MOV R(noise_len),#3
            OR R(sound_on),#SGC_NOISE
            MOV SGC,R(sound_on)
.next:      INC r0
            AND r0,#STEPS - 1
            MOV R(step),r0
.envelope:  CMP R(vol0),#8
            BR ULE,.v1
            SUB R(vol0),#2
.v1:        MOV SG0L,R(vol0)
            CMP R(vol1),#6
            BR ULE,.v2
            DEC R(vol1)
.v2:        MOV SG1L,R(vol1)
            CMP R(noise_len),#0
            BR Z,.done
            DEC R(noise_len)
            BR NZ,.done
            AND R(sound_on),#~SGC_NOISE & 0FFh
            MOV SGC,R(sound_on)
.done:      RET

; r4 = entry r0 of the table at rr2, with Z set when it is 0.
step_entry: ADD r3,r0
            ADC r2,#0
            MOV r4,@rr2
            CMP r4,#0
            RET

; rr6 = the period of note r4 (1 = C3).
period:     MOVW rr12,#note_periods
            DEC r4
            SLL r4
            ADD r13,r4
            ADC r12,#0
            MOVW rr6,@rr12
            RET

; ---- Interrupts: each works in its own register window (10h-1Fh) ----
lcdc_isr:   PUSH PS0
            MOV PS0,#10h
            INCW RR(frame)
            MOV R(frame_flag),#1
            CALL scan_keys
            CALL music
            POP PS0
ignore:
dma_done:   IRET

; Buttons: key line 13 (P2 bit 7 low) gives Up .. A on P0 and S, Z on P1 bits 0-1; key
; line 14 (P3 bit 4 low) gives F4 and X on P0 bits 0-1.
scan_keys:  MOV P1,#0FFh
            MOV P3,#10h
            MOV P2,#7Fh
            MOV r0,P0
            MOV r1,P1
            MOV P2,#0FFh
            MOV P3,#00h
            MOV r2,P0
            MOV P3,#10h
            COM r0
            MOV R(keys),r0
            COM r1
            AND r1,#03h
            COM r2
            AND r2,#03h
            SLL r2
            SLL r2
            OR r1,r2
            MOV R(keys + 1),r1
            RET

; The stylus went down or up: find the grid point by selecting each column in turn.
pio_isr:    PUSH PS0
            MOV PS0,#10h
            MOVW rr8,#column_lines
            MOV r2,#0           ; column
.column:    MOV r0,(rr8)+
            MOV P1,r0
            MOV r0,(rr8)+
            MOV P2,r0
            MOV P3,#10h
            MOV r3,P0           ; rows 0-7, 0 = touched
            MOV r4,P1           ; rows 8-9 in bits 0-1
            MOV r5,#0
            CMP r3,#0FFh
            BR NZ,.find_row
            MOV r5,#8
            MOV r3,r4
            OR r3,#0FCh
            CMP r3,#0FFh
            BR NZ,.find_row
            INC r2
            CMP r2,#13
            BR NZ,.column
            BR .done            ; nothing touched: the stylus went up
.find_row:  BBC r3,#0,.mark
            SRL r3
            INC r5
            BR .find_row
.mark:      MOV R(touch_col),r2
            MOV R(touch_row),r5
            INC R(touches)
            MOV r6,r5           ; touch_map + row * 13 + column
            SLL r6
            SLL r6
            MOV r7,r6
            SLL r6
            ADD r6,r7
            ADD r6,r5
            ADD r6,r2
            MOVW rr10,#touch_map
            ADD r11,r6
            ADC r10,#0
            MOV r0,@rr10
            CMP r0,#0
            BR NZ,.done         ; marked before
            MOV r0,#1
            MOV @rr10,r0
            MOV r6,R(marks)     ; mark_list + marks * 2
            INC R(marks)
            MOVW rr10,#mark_list
            SLL r6
            ADC r10,#0
            ADD r11,r6
            ADC r10,#0
            MOVW rr12,#mark_x
            ADD r13,r2
            ADC r12,#0
            MOV r0,@rr12
            MOV (rr10)+,r0      ; column on the screen
            MOV r0,r5
            SWAP r0             ; row * 16 + 4
            ADD r0,#4
            MOV @rr10,r0
.done:      MOV P1,#0FFh
            MOV P2,#0FFh
            MOV P3,#10h
            POP PS0
            IRET

; A byte arrived: send it back and keep it for the screen.
uart_isr:   PUSH PS0
            MOV PS0,#10h
            MOV r0,UARTS
            BBC r0,#0,.done
            MOV r1,UARTR
            MOV UARTT,r1
            MOV r2,#rx_buf
            MOV r3,#RX_LEN - 1
.shift:     MOV r4,1(r2)
            MOV (r2)+,r4
            DBNZ r3,.shift
            CMP r1,#' '
            BR C,.dot
            CMP r1,#127
            BR C,.keep
.dot:       MOV r1,#'.'
.keep:      MOV @r2,r1
.done:      POP PS0
            IRET
code_end:

; ---- Tables and texts: 8 KB bank 6, shown at 4000h through MMU2 ----
            ORG 4000h
            BANK 6
tables:
text_none:  DB "-,-",0
            INCLUDE "layout.inc"

; P1 and P2 values that select touch-grid column 0 .. 12.
column_lines: DB 0FBh,0FFh, 0F7h,0FFh, 0EFh,0FFh, 0DFh,0FFh, 0BFh,0FFh, 07Fh,0FFh
            DB 0FFh,0FEh, 0FFh,0FDh, 0FFh,0FBh, 0FFh,0F7h, 0FFh,0EFh, 0FFh,0DFh, 0FFh,0BFh
; Screen column of the mark for each grid column (the grid is 13 points across 200).
mark_x:     DB 3, 19, 34, 49, 65, 80, 96, 111, 126, 142, 157, 172, 188

; The tune: notes by number (1 = C3 .. 37 = C6), 0 = hold; noise volumes for the drum.
melody:     DB 25,29,32,29, 30,34,32,0, 29,32,37,32, 34,30,32,0
            DB 29,27,25,29, 27,24,25,0, 20,25,29,27, 25,0,0,0
bass:       DB 1,0,8,0, 6,0,1,0, 1,0,5,0, 6,0,8,0
            DB 10,0,8,0, 8,0,1,0, 5,0,8,0, 1,0,1,0
drums:      DB 20,0,8,0, 14,0,8,0, 20,0,8,0, 14,0,8,6
            DB 20,0,8,0, 14,0,8,0, 20,0,8,0, 14,8,14,8
; Tone periods: the sound generator plays 79447 / period Hz.
note_periods:
            DW 607, 573, 541, 511, 482, 455, 429, 405, 383, 361, 341, 322     ; C3 ..
            DW 304, 287, 271, 255, 241, 227, 215, 203, 191, 181, 170, 161     ; C4 ..
            DW 152, 143, 135, 128, 121, 114, 107, 101, 96, 90, 85, 80, 76     ; C5 .. C6

; ---- Pictures for the blitter: 16 KB banks 1 and 2 ----
            ORG 4000h
            BANK 2
title:      INCBIN "title.bin"
            ORG 4000h
            BANK 4
sprites:    INCBIN "sprites.bin"
