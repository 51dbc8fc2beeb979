// Stub: every handler raises an illegal instruction until the family is written.
#include "cpu/cpu.h"
#include "cpu/handlers.h"

void op_28() { illegal_instruction(); }
void op_29() { illegal_instruction(); }
void op_2E() { illegal_instruction(); }
void op_38() { illegal_instruction(); }
void op_39() { illegal_instruction(); }
void op_3A() { illegal_instruction(); }
void op_3B() { illegal_instruction(); }
void op_3C() { illegal_instruction(); }
