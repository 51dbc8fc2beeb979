// Stub: every handler raises an illegal instruction until the family is written.
#include "cpu/cpu.h"
#include "cpu/handlers.h"

void op_49() { illegal_instruction(); }
void op_70_77() { illegal_instruction(); }
void op_90_9F() { illegal_instruction(); }
void op_D0() { illegal_instruction(); }
void op_D1() { illegal_instruction(); }
void op_D2() { illegal_instruction(); }
void op_D3() { illegal_instruction(); }
void op_D4() { illegal_instruction(); }
void op_D5() { illegal_instruction(); }
void op_D6() { illegal_instruction(); }
void op_D7() { illegal_instruction(); }
void op_D8() { illegal_instruction(); }
void op_D9() { illegal_instruction(); }
void op_DA() { illegal_instruction(); }
void op_DB() { illegal_instruction(); }
void op_DC() { illegal_instruction(); }
void op_DD() { illegal_instruction(); }
void op_DE() { illegal_instruction(); }
void op_DF() { illegal_instruction(); }
void op_E0_EF() { illegal_instruction(); }
void op_F8() { illegal_instruction(); }
void op_F9() { illegal_instruction(); }
