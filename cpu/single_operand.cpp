// Stub: every handler raises an illegal instruction until the family is written.
#include "cpu/cpu.h"
#include "cpu/handlers.h"

// Entry points for opcodes 00h-0Fh, 1Ah and 1Bh. Each body goes straight to illegal_instruction(),
// so the operand byte after the opcode is not fetched here, and no register, flag or cycle count
// is changed before that call.
void op_00() { illegal_instruction(); }
void op_01() { illegal_instruction(); }
void op_02() { illegal_instruction(); }
void op_03() { illegal_instruction(); }
void op_04() { illegal_instruction(); }
void op_05() { illegal_instruction(); }
void op_06() { illegal_instruction(); }
void op_07() { illegal_instruction(); }
void op_08() { illegal_instruction(); }
void op_09() { illegal_instruction(); }
void op_0A() { illegal_instruction(); }
void op_0B() { illegal_instruction(); }
void op_0C() { illegal_instruction(); }
void op_0D() { illegal_instruction(); }
void op_0E() { illegal_instruction(); }
void op_0F() { illegal_instruction(); }
void op_1A() { illegal_instruction(); }
void op_1B() { illegal_instruction(); }
