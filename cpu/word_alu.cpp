// Stub: every handler raises an illegal instruction until the family is written.
#include "cpu/cpu.h"
#include "cpu/handlers.h"

void op_18() { illegal_instruction(); }
void op_19() { illegal_instruction(); }
void op_4C() { illegal_instruction(); }
void op_4D() { illegal_instruction(); }
void op_5C() { illegal_instruction(); }
void op_5D() { illegal_instruction(); }
void op_60() { illegal_instruction(); }
void op_61() { illegal_instruction(); }
void op_62() { illegal_instruction(); }
void op_63() { illegal_instruction(); }
void op_64() { illegal_instruction(); }
void op_65() { illegal_instruction(); }
void op_66() { illegal_instruction(); }
void op_67() { illegal_instruction(); }
void op_68() { illegal_instruction(); }
void op_69() { illegal_instruction(); }
void op_6A() { illegal_instruction(); }
void op_6B() { illegal_instruction(); }
void op_6C() { illegal_instruction(); }
void op_6D() { illegal_instruction(); }
void op_6E() { illegal_instruction(); }
void op_6F() { illegal_instruction(); }
