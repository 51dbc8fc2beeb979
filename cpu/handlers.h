// Opcode handlers, one source file per instruction family. A handler shared by a
// range of opcodes is named after the range and reads current_opcode for its operand bits.
#pragma once

// single-operand byte instructions (cpu/single_operand.cpp)
void op_00(), op_01(), op_02(), op_03(), op_04(), op_05(), op_06(), op_07(), op_08(), op_09(), op_0A(), op_0B(), op_0C(), op_0D(), op_0E(), op_0F(), op_1A(), op_1B();

// two-operand byte arithmetic and logic (cpu/byte_alu.cpp)
void op_10(), op_11(), op_12(), op_13(), op_14(), op_15(), op_16(), op_17(), op_40(), op_41(), op_42(), op_43(), op_44(), op_45(), op_46(), op_47(), op_50(), op_51(), op_52(), op_53(), op_54(), op_55(), op_56(), op_57(), op_5A();

// word arithmetic, multiplication and division (cpu/word_alu.cpp)
void op_18(), op_19(), op_4C(), op_4D(), op_5C(), op_5D(), op_60(), op_61(), op_62(), op_63(), op_64(), op_65(), op_66(), op_67(), op_68(), op_69(), op_6A(), op_6B(), op_6C(), op_6D(), op_6E(), op_6F();

// register moves, immediate loads and word stack operations (cpu/moves.cpp)
void op_1E(), op_1F(), op_48(), op_4A(), op_4B(), op_58(), op_5B(), op_5E(), op_5F(), op_78_7F(), op_B0_B7(), op_B8_BF(), op_C0_C7(), op_C8_CF();

// bit instructions (cpu/bits.cpp)
void op_1C(), op_1D(), op_4E(), op_4F(), op_80_87(), op_88_8F(), op_A0_A7(), op_A8_AF();

// branches, calls and returns (cpu/branches.cpp)
void op_49(), op_70_77(), op_90_9F(), op_D0(), op_D1(), op_D2(), op_D3(), op_D4(), op_D5(), op_D6(), op_D7(), op_D8(), op_D9(), op_DA(), op_DB(), op_DC(), op_DD(), op_DE(), op_DF(), op_E0_EF(), op_F8(), op_F9();

// byte arithmetic and logic on memory operands (cpu/memory_alu.cpp)
void op_20(), op_21(), op_22(), op_23(), op_24(), op_25(), op_26(), op_27(), op_30(), op_31(), op_32(), op_33(), op_34(), op_35(), op_36(), op_37();

// loads, stores and pair moves with memory operands (cpu/memory_moves.cpp)
void op_28(), op_29(), op_2E(), op_38(), op_39(), op_3A(), op_3B(), op_3C();

// memory bit branches, bit test, sign extension and DM (cpu/memory_bits.cpp)
void op_2A(), op_2B(), op_2C(), op_2D(), op_2F(), op_3D();

// jumps and calls through a register pair or a memory vector (cpu/jumps.cpp)
void op_3E(), op_3F();

// control instructions and illegal opcodes (cpu/control.cpp)
void op_illegal(), op_F0(), op_F1(), op_FA(), op_FB(), op_FC(), op_FD(), op_FE(), op_FF();
