// Agreement of the disassembler with the CPU: for every opcode and operand form, the
// length the disassembler reports is the number of bytes one cpu_step consumes, and the
// forms it shows as illegal are the ones the CPU refuses.
//
// Known exceptions: 5Ah (CMP memory, #n) and 5Bh (MOV memory, #n) are executed by the
// CPU (3 bytes, 4 with an index byte) but shown as illegal of length 3. CALS is left out:
// its target can never be the next instruction.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/machine.h"
#include "core/registers.h"
#include "core/startup.h"
#include "cpu/cpu.h"
#include "debugger/disasm.h"
#include "machine_fixture.h"
#include "sound/sound.h"

namespace {

constexpr uint16_t CODE = 0x0400;
constexpr uint16_t NMI_HANDLER = 0x0F00;
constexpr uint16_t VECTORS = 0x0800;  // jump vectors: every word there is 0404h

void poke(uint16_t a, uint8_t v) { read_pages[a >> 12][a & 0x0FFF] = v; }

// Operand bytes that turn every branch into a jump to the next instruction, so that the
// bytes consumed can be read off pc: displacements 0, JMP cc / CALL to CODE + 3, pairs
// holding CODE + 2 (every even register 04h, every odd one 02h), jump vectors holding
// CODE + 4, and return addresses CODE + 1 on the stack.
struct Operands {
    uint8_t b2, b3;
    bool only_zero_b1;  // byte 1 is a displacement
    bool fixed_b1;      // byte 1 is the high byte of CODE + 3
};

Operands operands_for(uint8_t op) {
    if ((op & 0xF0) == 0xD0 || (op & 0xF8) == 0x70) return {0x00, 0x00, true, false};
    if ((op & 0xF0) == 0x90 || op == 0x49) return {0x03, 0x00, false, true};
    if ((op & 0xF0) == 0x80) return {0x00, 0x00, false, false};
    if (op == 0x2A || op == 0x2B) return {0x10, 0x00, false, false};
    return {static_cast<uint8_t>(VECTORS >> 8), static_cast<uint8_t>(VECTORS), false, false};
}

void prepare_machine(uint8_t op) {
    sound_clear_state();
    machine_reset();
    for (unsigned k = 0; k < 16; ++k) working_reg(k) = (k & 1) ? 0x02 : 0x04;
    for (unsigned i = 0; i < 16; ++i) poke(static_cast<uint16_t>(VECTORS + i), 0x04);
    // The NMI vector in ROM bank 0 (logical 101Eh) and a stack for RET and IRET.
    EXTERNAL_ROM[0x101E] = NMI_HANDLER >> 8;
    EXTERNAL_ROM[0x101F] = NMI_HANDLER & 0xFF;
    reg_file[SPL] = 0xE0;
    INTERNAL_RAM[0xE0] = op == 0xF9 ? 0x00 : CODE >> 8;  // IRET pops PS1 first
    INTERNAL_RAM[0xE1] = op == 0xF9 ? CODE >> 8 : 0x01;
    INTERNAL_RAM[0xE2] = 0x01;
}

struct Result {
    unsigned cpu_length;  // 0 when the CPU raised the illegal-instruction interrupt
    unsigned disasm_length;
    bool disasm_illegal;
    std::string text;
};

Result run_form(uint8_t op, uint8_t b1, const Operands& o) {
    prepare_machine(op);
    const uint8_t bytes[4] = {op, b1, o.b2, o.b3};
    for (unsigned i = 0; i < 4; ++i) poke(static_cast<uint16_t>(CODE + i), bytes[i]);
    disasm_line line;
    uint8_t length;
    disassemble(CODE, line, length);
    Result r;
    r.disasm_length = length;
    r.text = line.text;
    r.disasm_illegal = r.text.find("ILLEGAL") != std::string::npos;
    pc = CODE;
    cpu_step();
    r.cpu_length = pc == NMI_HANDLER ? 0 : static_cast<uint16_t>(pc - CODE);
    return r;
}

class DisasmCpuTest : public MachineTest {};

TEST_F(DisasmCpuTest, LengthsAndIllegalFormsAgreeForEveryOpcodeAndOperandForm) {
    std::vector<std::string> disagreements;
    unsigned forms = 0, illegal_forms = 0;
    for (unsigned op = 0; op < 256; ++op) {
        if ((op & 0xF0) == 0xE0) continue;  // CALS
        if (op == 0x5A || op == 0x5B) continue;  // the known exceptions, below
        Operands o = operands_for(static_cast<uint8_t>(op));
        for (unsigned b1 = 0; b1 < 256; ++b1) {
            if (o.only_zero_b1 && b1 != 0) break;
            uint8_t byte1 = o.fixed_b1 ? static_cast<uint8_t>((CODE + 3) >> 8) : static_cast<uint8_t>(b1);
            if (o.fixed_b1 && b1 != 0) break;
            Result r = run_form(static_cast<uint8_t>(op), byte1, o);
            ++forms;
            illegal_forms += r.cpu_length == 0;
            bool agree = r.disasm_illegal ? r.cpu_length == 0 : r.cpu_length == r.disasm_length;
            if (!agree) {
                char s[160];
                std::snprintf(s, sizeof s, "%02X %02X %02X %02X: \"%s\" length %u, CPU %s %u", op, byte1, o.b2, o.b3,
                              r.text.c_str(), r.disasm_length, r.cpu_length ? "consumed" : "illegal after",
                              r.cpu_length);
                disagreements.push_back(s);
            }
        }
    }
    EXPECT_EQ(forms, 197u * 256u + 41u);  // 41 opcodes have a single form of byte 1
    EXPECT_GT(illegal_forms, 3000u);  // 59h, F2h-F7h and the refused mode bytes
    std::string list;
    for (std::size_t i = 0; i < disagreements.size() && i < 40; ++i) list += disagreements[i] + "\n";
    EXPECT_TRUE(disagreements.empty()) << disagreements.size() << " forms disagree, the first:\n" << list;
}

TEST_F(DisasmCpuTest, CompareAndMoveWithImmediateRunButAreShownAsIllegal) {
    for (uint8_t op : {uint8_t{0x5A}, uint8_t{0x5B}}) {
        for (uint8_t mode : {uint8_t{0x01}, uint8_t{0x42}, uint8_t{0x80}, uint8_t{0x83}, uint8_t{0xC4}}) {
            SCOPED_TRACE(testing::Message() << std::hex << int(op) << " " << int(mode));
            Result r = run_form(op, mode, {0x20, 0x30, false, false});
            EXPECT_TRUE(r.disasm_illegal);
            EXPECT_EQ(r.disasm_length, 3u);
            EXPECT_EQ(r.cpu_length, (mode >> 6) == 2 ? 4u : 3u);
        }
    }
}

}  // namespace
