// Stub: every handler raises an illegal instruction until the family is written.
#include "cpu/cpu.h"
#include "cpu/handlers.h"

void op_2A() { illegal_instruction(); }
void op_2B() { illegal_instruction(); }
void op_2C() { illegal_instruction(); }
void op_2D() { illegal_instruction(); }
void op_2F() { illegal_instruction(); }
void op_3D() { illegal_instruction(); }
