// Stub: every handler raises an illegal instruction until the family is written.
#include "cpu/cpu.h"
#include "cpu/handlers.h"

void op_3E() { illegal_instruction(); }
void op_3F() { illegal_instruction(); }
