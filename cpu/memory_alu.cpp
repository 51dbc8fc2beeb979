// Stub: every handler raises an illegal instruction until the family is written.
#include "cpu/cpu.h"
#include "cpu/handlers.h"

void op_20() { illegal_instruction(); }
void op_21() { illegal_instruction(); }
void op_22() { illegal_instruction(); }
void op_23() { illegal_instruction(); }
void op_24() { illegal_instruction(); }
void op_25() { illegal_instruction(); }
void op_26() { illegal_instruction(); }
void op_27() { illegal_instruction(); }
void op_30() { illegal_instruction(); }
void op_31() { illegal_instruction(); }
void op_32() { illegal_instruction(); }
void op_33() { illegal_instruction(); }
void op_34() { illegal_instruction(); }
void op_35() { illegal_instruction(); }
void op_36() { illegal_instruction(); }
void op_37() { illegal_instruction(); }
