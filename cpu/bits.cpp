// Stub: every handler raises an illegal instruction until the family is written.
#include "cpu/cpu.h"
#include "cpu/handlers.h"

void op_1C() { illegal_instruction(); }
void op_1D() { illegal_instruction(); }
void op_4E() { illegal_instruction(); }
void op_4F() { illegal_instruction(); }
void op_80_87() { illegal_instruction(); }
void op_88_8F() { illegal_instruction(); }
void op_A0_A7() { illegal_instruction(); }
void op_A8_AF() { illegal_instruction(); }
