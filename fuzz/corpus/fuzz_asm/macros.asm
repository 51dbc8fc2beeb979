; macros, their parameters and local labels, REPT, and their faults
beep    MACRO period, len
        MOV SG0TH,#HIGH(period)
        MOV SG0TL,#LOW(period)
        MOV r1,#len
.wait:  DBNZ r1,.wait
        ENDM
twice   MACRO what
        what
        what
        ENDM
        ORG 1020h
start:  beep 300, 10
        twice nop
        REPT 3
        REPT 2
.x:     DB $ & 0FFh
        ENDR
        ENDR
        beep 1
        self
self    MACRO
        self
        ENDM
        self
        ENDR
        ORG 2000h
        DB 1
a_really_long_label_one: NOP
a_really_long_label_two: NOP
