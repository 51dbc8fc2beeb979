; Seed: operand forms, expressions and directives.
size    EQU 4 * (3 + 1)
        ORG 1000h
        BANK 2
top:    MOV r1,#LOW(top)
        MOV R(80h+1),r2
        ADD r1,(r2)+
        SUB r1,-(rr4)
        CMP r3,@r2
        MOVW rr8,1234h(rr2)
        MOV r1,0FF20h
        BBC 3(r1),#1,top
        BMOV R20h,#3,BF
        JMP @1234h(r3)
        CALL @rr2
        CALS 1520h
.back:  DBNZ r2,.back
        BR NC,top
        IF size > 10
        DW size, HIGH(PHYS(top)), BANK(top)
        ELSE
        DS 2, 0AAh
        ENDIF
        ALIGN 4
        DB "text", 0, 'x'
        INCLUDE "more.asm"
        INCBIN "data.bin", 1, 2
        END
