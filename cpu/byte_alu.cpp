// Stub: every handler raises an illegal instruction until the family is written.
#include "cpu/cpu.h"
#include "cpu/handlers.h"

void op_10() { illegal_instruction(); }
void op_11() { illegal_instruction(); }
void op_12() { illegal_instruction(); }
void op_13() { illegal_instruction(); }
void op_14() { illegal_instruction(); }
void op_15() { illegal_instruction(); }
void op_16() { illegal_instruction(); }
void op_17() { illegal_instruction(); }
void op_40() { illegal_instruction(); }
void op_41() { illegal_instruction(); }
void op_42() { illegal_instruction(); }
void op_43() { illegal_instruction(); }
void op_44() { illegal_instruction(); }
void op_45() { illegal_instruction(); }
void op_46() { illegal_instruction(); }
void op_47() { illegal_instruction(); }
void op_50() { illegal_instruction(); }
void op_51() { illegal_instruction(); }
void op_52() { illegal_instruction(); }
void op_53() { illegal_instruction(); }
void op_54() { illegal_instruction(); }
void op_55() { illegal_instruction(); }
void op_56() { illegal_instruction(); }
void op_57() { illegal_instruction(); }
void op_5A() { illegal_instruction(); }
