// Stub: every handler raises an illegal instruction until the family is written.
#include "cpu/cpu.h"
#include "cpu/handlers.h"

void op_illegal() { illegal_instruction(); }
void op_F0() { illegal_instruction(); }
void op_F1() { illegal_instruction(); }
void op_FA() { illegal_instruction(); }
void op_FB() { illegal_instruction(); }
void op_FC() { illegal_instruction(); }
void op_FD() { illegal_instruction(); }
void op_FE() { illegal_instruction(); }
void op_FF() { illegal_instruction(); }
