 org 1000h
start: mov r1,#5
 br start
 db "x",1
 if 1
 dw start
 endif
 include "a.asm"
 incbin "b.bin",1,2
