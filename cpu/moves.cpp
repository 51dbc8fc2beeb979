// Stub: every handler raises an illegal instruction until the family is written.
#include "cpu/cpu.h"
#include "cpu/handlers.h"

void op_1E() { illegal_instruction(); }
void op_1F() { illegal_instruction(); }
void op_48() { illegal_instruction(); }
void op_4A() { illegal_instruction(); }
void op_4B() { illegal_instruction(); }
void op_58() { illegal_instruction(); }
void op_5B() { illegal_instruction(); }
void op_5E() { illegal_instruction(); }
void op_5F() { illegal_instruction(); }
void op_78_7F() { illegal_instruction(); }
void op_B0_B7() { illegal_instruction(); }
void op_B8_BF() { illegal_instruction(); }
void op_C0_C7() { illegal_instruction(); }
void op_C8_CF() { illegal_instruction(); }
