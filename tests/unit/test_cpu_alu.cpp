// Byte arithmetic and logic: the byte flag rules, the single-operand instructions on R
// and @r (00h-0Fh, 1Ah, 1Bh) and the two-operand forms 10h-17h, 40h-57h and 5Ah.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cpu/flags.h"
#include "cpu_harness.h"

namespace {

// Programs load here, clear of the operand bytes and of both stack areas the tests use, so an
// instruction under test does not overwrite its own code. One test below runs at 0000h instead
// because it needs that overlap.
constexpr uint16_t CODE = 0x0300;  // internal RAM
using namespace cpu_flags;

// A typical test seeds operands and PS1 directly, executes one instruction with run_one, then
// compares its cycle count, the stored byte, PS1 and pc. Operands are seeded and read back as raw
// bytes, so a wrong address shows up as well as a wrong result.
class ByteAluTest : public CpuTest {
protected:
    void SetUp() override {
        CpuTest::SetUp();
        // The base SetUp has to run first, or it could undo this value. From 80h, pushes land at
        // 7Fh and below, under the operand bytes at 85h to 91h.
        reg_file[SPL] = 0x80;
    }
    // An illegal form: no cycles, interrupt 15 entered with pc after `consumed` bytes pushed.
    void expect_illegal(std::initializer_list<uint8_t> bytes, uint16_t consumed) {
        // SPL is reloaded on each call because the previous interrupt entry left it at 7Dh and
        // some tests call this in a loop.
        reg_file[SPL] = 0x80;
        EXPECT_EQ(run_one(CODE, bytes), 0u);
        EXPECT_EQ(pc, NMI_HANDLER);
        // Three bytes go down from 80h: the return address at 7Eh-7Fh and the flags at 7Dh.
        EXPECT_EQ(reg_file[SPL], 0x7D);
        // The pushed address tells how far decoding got: with two bytes consumed it is 0302h, even
        // when the encoding given is longer.
        EXPECT_EQ(peek_word(0x7E), CODE + consumed);
    }
};

// ---- The byte flag rules ----

enum Rule { CMP, ADD, SUB, ADC, SBC, AND, OR, XOR, INC, DEC };

// One call of a flag helper: PS1 before, the returned byte and PS1 after. b is unused for INC and
// DEC, and for CMP the result is a itself, not the difference.
struct RuleCase {
    const char* what;
    Rule rule;
    uint8_t a, b, ps1_in, result, ps1_out;
};

// PS1 is compared whole, so each row also states which flags survive. ADD clears D and SUB sets
// it, CMP leaves D and H as they were, the logic operations keep C, D and H but clear V, and INC
// and DEC leave C, D and H alone. The carry counts as part of the operand: SBC 00h-FFh with C
// subtracts 100h, giving 00h with both C and Z set.
const RuleCase rule_cases[] = {
    {"ADD 80h+80h", ADD, 0x80, 0x80, D | BF | I, 0x00, C | Z | V | BF | I},
    {"ADD F0h+20h carries", ADD, 0xF0, 0x20, 0, 0x10, C},
    {"ADD 08h+08h half carry", ADD, 0x08, 0x08, 0, 0x10, H},
    {"ADD 7Fh+01h overflows", ADD, 0x7F, 0x01, C, 0x80, S | V | H},
    {"SUB 00h-01h", SUB, 0x00, 0x01, 0, 0xFF, C | S | D | H},
    {"SUB 10h-01h half borrow", SUB, 0x10, 0x01, 0, 0x0F, D | H},
    {"SUB 80h-01h overflows", SUB, 0x80, 0x01, 0, 0x7F, V | D | H},
    {"CMP keeps D and H clear", CMP, 0x00, 0x01, BF, 0x00, C | S | BF},
    {"CMP keeps D and H set", CMP, 0x00, 0x01, D | H, 0x00, C | S | D | H},
    {"CMP equal", CMP, 0x42, 0x42, C | S, 0x42, Z},
    {"ADC with C: FFh+00h", ADC, 0xFF, 0x00, C, 0x00, C | Z | H},
    {"ADC Z from this result", ADC, 0x01, 0x01, C | Z, 0x03, 0},
    {"SBC with C: 00h-FFh", SBC, 0x00, 0xFF, C, 0x00, C | Z | D | H},
    {"SBC with C: 00h-00h", SBC, 0x00, 0x00, C, 0xFF, C | S | D | H},
    {"SBC without C", SBC, 0x05, 0x03, Z, 0x02, D},
    {"AND to zero keeps C, D, H", AND, 0xF0, 0x0F, C | S | V | D | H, 0x00, C | Z | D | H},
    {"OR sets S, clears V", OR, 0x80, 0x01, Z | V, 0x81, S},
    {"XOR to zero", XOR, 0xFF, 0xFF, S | I, 0x00, Z | I},
    {"INC 7Fh", INC, 0x7F, 0, C, 0x80, C | S | V},
    {"INC FFh keeps C", INC, 0xFF, 0, C, 0x00, C | Z},
    {"INC keeps D and H", INC, 0x0F, 0, D | H | V, 0x10, D | H},
    {"DEC 80h", DEC, 0x80, 0, 0, 0x7F, V},
    {"DEC 00h", DEC, 0x00, 0, Z, 0xFF, S},
    {"DEC 01h", DEC, 0x01, 0, C | S, 0x00, C | Z},
};

TEST_F(ByteAluTest, FlagRules) {
    for (const RuleCase& t : rule_cases) {
        // Flags that an operation keeps come from the old PS1, so it is seeded before each call.
        // The helpers' changes are then read back from the same reg_file byte.
        reg_file[PS1] = t.ps1_in;
        MachineRegs machine;
        uint8_t r;
        // CMP to XOR number 0 to 7, the operation codes alu8 takes and the low three bits of the
        // two-operand opcodes. INC and DEC lie past that range and have their own helpers, so the
        // enum order must not change.
        if (t.rule == INC)
            r = inc8_flags(machine, t.a);
        else if (t.rule == DEC)
            r = dec8_flags(machine, t.a);
        else
            r = alu8(machine, t.rule, t.a, t.b);
        EXPECT_EQ(r, t.result) << t.what;
        EXPECT_EQ(reg_file[PS1], t.ps1_out) << t.what;
    }
}

// ---- Single-operand instructions ----

enum Single { CLR, NEG, COM, RR, RL, RRC, RLC, SRL, INCR, DECR, SRA, SLL, DA, SWAP };

// op does three jobs: it is the opcode of the R form (00h-0Dh), it is split into opcode and byte 1
// for the pointer form, and it indexes the cycle tables. Reordering the Single enum would break
// all three.
struct SingleCase {
    const char* what;
    Single op;
    uint8_t x, ps1_in, result, ps1_out;
};

// DA adjusts by 06h, 60h or 66h, adding when D is clear and subtracting when it is set: 9Ah + 66h
// = 100h gives 00h with C and Z, and F5h - 60h gives 95h. A changed sign does not by itself set V
// on rotates to the right: RR 80h to 40h sets it, while RR 01h to 80h does not. CLR and SWAP leave
// PS1 untouched.
const SingleCase single_cases[] = {
    {"CLR", CLR, 0x55, 0xFF, 0x00, 0xFF},
    {"NEG 00h", NEG, 0x00, D | H | BF | I, 0x00, C | Z | D | H | BF | I},
    {"NEG 01h", NEG, 0x01, C | Z, 0xFF, S},
    {"NEG 80h", NEG, 0x80, 0, 0x80, S | V},
    {"COM keeps C", COM, 0x0F, C | Z | V | D, 0xF0, C | S | D},
    {"COM FFh", COM, 0xFF, S, 0x00, Z},
    {"RR 01h", RR, 0x01, 0, 0x80, C | S},
    {"RR 80h", RR, 0x80, C, 0x40, V},
    {"RL 40h", RL, 0x40, 0, 0x80, S | V},
    {"RL 80h", RL, 0x80, 0, 0x01, C | V},
    {"RRC 00h with C", RRC, 0x00, C, 0x80, S},
    {"RRC 01h without C", RRC, 0x01, 0, 0x00, C | Z},
    {"RLC 80h with C", RLC, 0x80, C, 0x01, C | V},
    {"RLC 40h without C", RLC, 0x40, 0, 0x80, S | V},
    {"SRL 81h", SRL, 0x81, S | V, 0x40, C},
    {"SRA 81h", SRA, 0x81, 0, 0xC0, C | S},
    {"SLL 80h", SLL, 0x80, V, 0x00, C | Z},
    {"SLL keeps D, H, BF, I", SLL, 0x01, 0xFF, 0x02, D | H | BF | I},
    {"INC FFh", INCR, 0xFF, C, 0x00, C | Z},
    {"DEC 80h", DECR, 0x80, 0, 0x7F, V},
    {"DA 9Ah after ADD", DA, 0x9A, 0, 0x00, C | Z},
    {"DA 0Ah after ADD", DA, 0x0A, 0, 0x10, 0},
    {"DA A5h after ADD", DA, 0xA5, 0, 0x05, C},
    {"DA 12h after ADD, C and H", DA, 0x12, C | H | V, 0x78, C | H | V},
    {"DA 2Ah after ADD, C", DA, 0x2A, C, 0x90, C | S},
    {"DA 25h after ADD, C", DA, 0x25, C, 0x85, C | S},
    {"DA 93h after ADD, H", DA, 0x93, H, 0x99, H | S},
    {"DA A3h after ADD, H", DA, 0xA3, H, 0x09, C | H},
    {"DA 0Fh after SUB, H", DA, 0x0F, D | H, 0x09, D | H},
    {"DA F5h after SUB, C", DA, 0xF5, D | C, 0x95, D | C | S},
    {"DA 66h after SUB, C and H", DA, 0x66, D | C | H, 0x00, D | C | H | Z},
    {"DA 45h after SUB", DA, 0x45, D | Z | S, 0x45, D},
    {"SWAP", SWAP, 0x3C, 0x55, 0xC3, 0x55},
};

constexpr uint8_t R_CYCLES[14] = {4, 5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 7};
// Going through a pointer costs three cycles more than the R form, except for SRL, SRA, SLL and
// SWAP, which cost two more. The table is therefore written out, not derived from R_CYCLES.
constexpr uint8_t IND_CYCLES[14] = {7, 8, 7, 7, 7, 7, 7, 6, 7, 7, 6, 6, 7, 9};

TEST_F(ByteAluTest, SingleOperandOnRegisterSpaceByte) {
    for (const SingleCase& t : single_cases) {
        // An operand byte of 85h names internal RAM 85h directly, with no register window
        // involved.
        INTERNAL_RAM[0x85] = t.x;
        reg_file[PS1] = t.ps1_in;
        EXPECT_EQ(run_one(CODE, {static_cast<uint8_t>(t.op), 0x85}), R_CYCLES[t.op]) << t.what;
        EXPECT_EQ(INTERNAL_RAM[0x85], t.result) << t.what;
        EXPECT_EQ(reg_file[PS1], t.ps1_out) << t.what;
        EXPECT_EQ(pc, CODE + 2) << t.what;
    }
}

TEST_F(ByteAluTest, SingleOperandOnWorkingRegister) {
    reg_file[PS0] = 0x40;  // window at internal RAM 40h
    for (const SingleCase& t : single_cases) {
        set_wreg(9, t.x);
        reg_file[PS1] = t.ps1_in;
        run_one(CODE, {static_cast<uint8_t>(t.op), 0x09});
        // Operand 09h is r9, and the window moves it to 40h + 9 = 49h. Reading the RAM byte and
        // not wreg(9) proves that the instruction applied PS0.
        EXPECT_EQ(INTERNAL_RAM[0x49], t.result) << t.what;
        EXPECT_EQ(reg_file[PS1], t.ps1_out) << t.what;
    }
}

TEST_F(ByteAluTest, SingleOperandThroughPointer) {
    for (const SingleCase& t : single_cases) {
        // The pointer is set again for each case, and checked afterwards, so an operation that hit
        // r5 in place of the byte at 90h would be noticed.
        set_wreg(5, 0x90);
        INTERNAL_RAM[0x90] = t.x;
        reg_file[PS1] = t.ps1_in;
        const uint8_t opcode = t.op < 8 ? 0x1A : 0x1B;
        // Byte 1 holds the pointer register in bits 5-3 and the low three bits of the operation.
        // SRA is number 10, so it becomes 1Bh with byte 1 = 28h | 2 = 2Ah.
        const uint8_t b1 = static_cast<uint8_t>((5 << 3) | (t.op & 7));
        EXPECT_EQ(run_one(CODE, {opcode, b1}), IND_CYCLES[t.op]) << t.what;
        EXPECT_EQ(INTERNAL_RAM[0x90], t.result) << t.what;
        EXPECT_EQ(reg_file[PS1], t.ps1_out) << t.what;
        EXPECT_EQ(wreg(5), 0x90) << t.what;
        EXPECT_EQ(pc, CODE + 2) << t.what;
    }
}

// COM stores first and sets flags second. 0Fh becomes F0h, then Z and V are cleared and S stays
// set, leaving A0h. The opposite order would leave F0h.
TEST_F(ByteAluTest, ComOfPs1SetsFlagsOnTopOfTheStoredComplement) {
    reg_file[PS1] = 0x0F;
    run_one(CODE, {0x02, 0x1F});
    // F0h stored, then Z, S, V rewritten: C, D, H, BF, I of F0h stay.
    EXPECT_EQ(reg_file[PS1], C | S);
}

// Here the result is written last and wins over the flags. INC of 7Fh raises S and V, yet PS1 ends
// as plain 80h; NEG of 01h clears C, Z and V, yet FFh is what remains.
TEST_F(ByteAluTest, OtherOperationsOnPs1StoreTheResultOverTheFlags) {
    reg_file[PS1] = 0x7F;
    run_one(CODE, {0x08, 0x1F});  // INC PS1
    EXPECT_EQ(reg_file[PS1], 0x80);
    reg_file[PS1] = 0x01;
    run_one(CODE, {0x01, 0x1F});  // NEG PS1
    EXPECT_EQ(reg_file[PS1], 0xFF);
}

TEST_F(ByteAluTest, PointerOperandIsShortSpaceNotRegisterFile) {
    reg_file[PS1] = 0x55;
    INTERNAL_RAM[0x1F] = 0xAA;
    set_wreg(3, 0x1F);
    // 1Fh is PS1 when it stands as a direct operand but internal RAM 1Fh when it comes from a
    // pointer. Byte 1 = 18h is r3 in bits 5-3 with operation 0.
    EXPECT_EQ(run_one(CODE, {0x1A, 0x18}), 7u);  // CLR @r3
    EXPECT_EQ(INTERNAL_RAM[0x1F], 0x00);
    EXPECT_EQ(reg_file[PS1], 0x55);
}

TEST_F(ByteAluTest, ReadModifyWriteOfAPortReadsThePortAndWritesTheLatch) {
    // No key pressed: P0 reads FFh whatever its output latch holds.
    ASSERT_EQ(reg_file[P0], 0x00);
    ASSERT_EQ(read_reg(P0), 0xFF);
    run_one(CODE, {0x08, P0});  // INC P0
    EXPECT_EQ(reg_file[P0], 0x00);  // FFh + 1, not 00h + 1
    // The latch is 00h both before and after, so Z is the sign that an increment to zero really
    // took place.
    EXPECT_TRUE(flag(Z));
}

// The four numbers are cycle counts. They follow no common offset between the modes: PUSH R falls
// from 10 to 5 with the 16-bit stack while PUSH @r rises from 8 to 13.
struct StackCase {
    const char* what;
    bool mode16;
    unsigned push_r, pop_r, push_ind, pop_ind;
};

TEST_F(ByteAluTest, PushAndPopInBothStackModes) {
    const StackCase cases[] = {{"8-bit stack", false, 10, 8, 8, 11}, {"16-bit stack", true, 5, 9, 13, 12}};
    for (const StackCase& t : cases) {
        reg_file[SYS] = t.mode16 ? 0x40 : 0x00;
        reg_file[SPH] = 0x02;
        // SPL = 00h puts the first push on a page edge. The 16-bit pointer borrows from SPH, 0200h
        // to 01FFh, while the 8-bit pointer wraps to FFh and leaves SPH at 02h.
        reg_file[SPL] = 0x00;
        const uint16_t top = t.mode16 ? 0x01FF : 0x00FF;
        INTERNAL_RAM[0x85] = 0x5A;
        EXPECT_EQ(run_one(CODE, {0x0E, 0x85}), t.push_r) << t.what;  // PUSH 85h
        EXPECT_EQ(peek(top), 0x5A) << t.what;
        EXPECT_EQ(reg_file[SPL], 0xFF) << t.what;
        EXPECT_EQ(reg_file[SPH], t.mode16 ? 0x01 : 0x02) << t.what;
        EXPECT_EQ(run_one(CODE, {0x0F, 0x86}), t.pop_r) << t.what;  // POP 86h
        EXPECT_EQ(INTERNAL_RAM[0x86], 0x5A) << t.what;
        EXPECT_EQ(reg_file[SPL], 0x00) << t.what;
        EXPECT_EQ(reg_file[SPH], 0x02) << t.what;

        // The indirect forms move the byte r2 points at, not r2. Pushing from 87h and popping to
        // 88h keeps a leftover value from passing for a successful POP.
        set_wreg(2, 0x87);
        INTERNAL_RAM[0x87] = 0xC3;
        EXPECT_EQ(run_one(CODE, {0x1B, 0x16}), t.push_ind) << t.what;  // PUSH @r2
        EXPECT_EQ(peek(top), 0xC3) << t.what;
        set_wreg(2, 0x88);
        EXPECT_EQ(run_one(CODE, {0x1B, 0x17}), t.pop_ind) << t.what;  // POP @r2
        EXPECT_EQ(INTERNAL_RAM[0x88], 0xC3) << t.what;
        EXPECT_EQ(reg_file[SPL], 0x00) << t.what;
    }
}

TEST_F(ByteAluTest, PopIntoStackPointerKeepsThePoppedByte) {
    reg_file[SPL] = 0x90;
    INTERNAL_RAM[0x90] = 0x33;
    // The byte is read at 90h and the pointer steps to 91h, but the store into SPL comes after
    // that step, so 33h stays.
    run_one(CODE, {0x0F, SPL});
    EXPECT_EQ(reg_file[SPL], 0x33);
}

TEST_F(ByteAluTest, PointerFormsWithBits76SetAreIllegal) {
    // The first three values try each nonzero setting of bits 7-6 with the low six bits clear, and
    // FFh tries them with the low bits set. The marker in RAM 00h has to survive each rejected
    // form.
    for (uint8_t b1 : {0x40, 0x80, 0xC0, 0xFF}) {
        INTERNAL_RAM[0x00] = 0x77;
        expect_illegal({0x1A, b1}, 2);
        expect_illegal({0x1B, b1}, 2);
        EXPECT_EQ(INTERNAL_RAM[0x00], 0x77);
    }
}

// ---- Two-operand byte instructions ----

TEST_F(ByteAluTest, WorkingRegisterForms) {
    set_wreg(1, 0xF0);
    set_wreg(2, 0x20);
    // Byte 1 packs the destination in bits 5-3 and the source in bits 2-0, so 0Ah is r1, r2. F0h +
    // 20h = 110h leaves 10h and C.
    EXPECT_EQ(run_one(CODE, {0x11, 0x0A}), 5u);  // ADD r1, r2
    EXPECT_EQ(wreg(1), 0x10);
    EXPECT_EQ(wreg(2), 0x20);
    EXPECT_EQ(reg_file[PS1], C);
    EXPECT_EQ(pc, CODE + 2);

    // The incoming C takes part in the subtraction: 10h - 01h - 1 = 0Eh, where 0Fh would mean it
    // was ignored.
    reg_file[PS1] = C;
    set_wreg(7, 0x10);
    set_wreg(0, 0x01);
    run_one(CODE, {0x14, 0x38});  // SBC r7, r0
    EXPECT_EQ(wreg(7), 0x0E);

    set_wreg(3, 0x05);
    run_one(CODE, {0x10, 0x1B});  // CMP r3, r3 stores nothing
    EXPECT_EQ(wreg(3), 0x05);
    EXPECT_TRUE(flag(Z));
}

TEST_F(ByteAluTest, WorkingRegisterFormAboveThreeFIsIllegal) {
    set_wreg(0, 1);
    // With bit 6 dropped, 40h would read as ADD r0, r0 and turn 1 into 2, so r0 staying 1 shows
    // the form was not executed.
    expect_illegal({0x11, 0x40}, 2);
    EXPECT_EQ(wreg(0), 1);
}

// opcode is an offset from 0 to 7, added to 10h, 40h or 50h to pick the encoding. stored is what
// the destination holds afterwards, which for CMP is the old a.
struct TwoOperandCase {
    const char* what;
    uint8_t opcode, a, b, ps1_in, stored, ps1_out;
};

TEST_F(ByteAluTest, RegisterAndImmediateFormsOfEveryOperation) {
    const TwoOperandCase cases[] = {
        {"CMP", 0, 0x20, 0x30, D | H, 0x20, C | S | D | H},
        {"ADD", 1, 0x20, 0x30, D, 0x50, 0},
        {"SUB", 2, 0x20, 0x30, 0, 0xF0, C | S | D},
        {"ADC", 3, 0x20, 0x30, C, 0x51, 0},
        {"SBC", 4, 0x20, 0x30, C, 0xEF, C | S | D | H},
        {"AND", 5, 0x3C, 0xF0, C, 0x30, C},
        {"OR", 6, 0x0C, 0xF0, 0, 0xFC, S},
        {"XOR", 7, 0xFF, 0xFF, V, 0x00, Z},
    };
    // Each case runs through three encodings that must agree. The destination and PS1 are reloaded
    // before each one because the run before it changed them.
    for (const TwoOperandCase& t : cases) {
        // 40h-47h: ALU R(byte 2), R(byte 1)
        INTERNAL_RAM[0x90] = t.a;
        INTERNAL_RAM[0x91] = t.b;
        reg_file[PS1] = t.ps1_in;
        EXPECT_EQ(run_one(CODE, {static_cast<uint8_t>(0x40 + t.opcode), 0x91, 0x90}), 6u) << t.what;
        EXPECT_EQ(INTERNAL_RAM[0x90], t.stored) << t.what;
        EXPECT_EQ(INTERNAL_RAM[0x91], t.b) << t.what;
        EXPECT_EQ(reg_file[PS1], t.ps1_out) << t.what;
        EXPECT_EQ(pc, CODE + 3);
        // 50h-57h: ALU R(byte 2), #n(byte 1)
        INTERNAL_RAM[0x90] = t.a;
        reg_file[PS1] = t.ps1_in;
        EXPECT_EQ(run_one(CODE, {static_cast<uint8_t>(0x50 + t.opcode), t.b, 0x90}), 6u) << t.what;
        EXPECT_EQ(INTERNAL_RAM[0x90], t.stored) << t.what;
        EXPECT_EQ(reg_file[PS1], t.ps1_out) << t.what;
        // 10h-17h: ALU r4, r6
        set_wreg(4, t.a);
        set_wreg(6, t.b);
        reg_file[PS1] = t.ps1_in;
        // Byte 1 = 26h is r4 in bits 5-3 and r6 in bits 2-0.
        run_one(CODE, {static_cast<uint8_t>(0x10 + t.opcode), 0x26});
        EXPECT_EQ(wreg(4), t.stored) << t.what;
        EXPECT_EQ(reg_file[PS1], t.ps1_out) << t.what;
    }
}

TEST_F(ByteAluTest, Ps1AsDestinationEndsWithTheStoredResult) {
    reg_file[PS1] = 0x3F;
    run_one(CODE, {0x51, 0x01, 0x1F});  // ADD PS1, #01h
    // 3Fh + 01h = 40h is stored after the flags are set, so the bits of the sum replace the flags
    // of the addition.
    EXPECT_EQ(reg_file[PS1], 0x40);

    reg_file[PS1] = I;
    run_one(CODE, {0x50, 0x02, 0x1F});  // CMP PS1, #02h: flags only
    EXPECT_EQ(reg_file[PS1], C | S | I);
}

// Bits 7-6 of mode select the addressing form and the low bits name the register. has_index marks
// the forms with an extra byte before the immediate, which makes the instruction four bytes long.
struct MemCompareCase {
    const char* what;
    uint8_t mode;
    bool has_index;
    uint16_t address;  // where the compared byte lives (logical)
    unsigned cycles;
    uint8_t r1_after;
};

TEST_F(ByteAluTest, CompareMemoryWithImmediateInEveryMode) {
    const MemCompareCase cases[] = {
        {"@r1", 0x01, false, 0x0090, 7, 0x90},
        {"(r1)+", 0x41, false, 0x0090, 8, 0x91},
        {"FF20h", 0x80, true, 0xFF20, 12, 0x90},
        {"20h(r1)", 0x81, true, 0x00B0, 9, 0x90},
        {"-(r1)", 0xC1, false, 0x008F, 8, 0x8F},
    };
    for (const MemCompareCase& t : cases) {
        set_wreg(1, 0x90);
        poke(t.address, 0x42);
        reg_file[PS1] = 0;
        // The index byte 20h serves two forms: with register field 0 it is the direct address
        // FF20h, and with r1 it is added to 90h to reach B0h.
        unsigned cycles = t.has_index ? run_one(CODE, {0x5A, t.mode, 0x20, 0x42})
                                      : run_one(CODE, {0x5A, t.mode, 0x42});
        EXPECT_EQ(cycles, t.cycles) << t.what;
        EXPECT_EQ(pc, CODE + (t.has_index ? 4 : 3)) << t.what;
        EXPECT_EQ(reg_file[PS1], Z) << t.what;
        EXPECT_EQ(wreg(1), t.r1_after) << t.what;
        // The matching byte is removed so that a later case which reads an earlier address cannot
        // find 42h there.
        poke(t.address, 0x00);
    }
}

TEST_F(ByteAluTest, CompareMemoryPostIncrementWrapsAndIgnoresTheResult) {
    set_wreg(1, 0xFF);
    INTERNAL_RAM[0xFF] = 0x01;
    run_one(CODE, {0x5A, 0x41, 0x99});
    // The pointer wraps within one byte, FFh to 00h, and moves even though 01h and 99h differ.
    EXPECT_EQ(wreg(1), 0x00);
    EXPECT_FALSE(flag(Z));
}

TEST_F(ByteAluTest, CompareMemoryPreDecrementFetchesTheImmediateBeforeLoweringThePointer) {
    // Code in page 0 with PS0 = 00h: the immediate byte at 0002h is r2 itself.
    reg_file[PS0] = 0x00;
    INTERNAL_RAM[0x40] = 0x41;
    reg_file[PS1] = 0;
    run_one(0x0000, {0x5A, 0xC2, 0x41});  // CMP -(r2), #41h with r2 = 41h
    // r2 falls to 40h and the byte there is 41h. Had the pointer been lowered first, the immediate
    // would have been read as 40h and Z would be clear.
    EXPECT_EQ(INTERNAL_RAM[0x02], 0x40);
    EXPECT_TRUE(flag(Z)) << "#n is 41h, fetched before r2 was lowered";
}

TEST_F(ByteAluTest, CompareMemoryWithRegisterFieldIsIllegal) {
    // Bits 5-3 of byte 1 must be zero. Both lengths stop after two bytes, before the index or the
    // immediate is fetched.
    expect_illegal({0x5A, 0x08, 0x00}, 2);
    expect_illegal({0x5A, 0x88, 0x00, 0x00}, 2);
}

}  // namespace
