// Register moves, immediate loads, MOVM, word moves, MOV memory, #n and PUSHW / POPW.
#include <gtest/gtest.h>

#include <cstdint>

#include "cpu_harness.h"

namespace {

// Each test places encoded moves at CODE, executes them on the emulated CPU and compares the
// destination, and mostly the cycle count, with fixed numbers. Legal moves go through run, which
// also demands that the program counter ends just after the bytes and that PS1 survives. The
// illegal form calls run_one directly, because it ends in a handler instead. Control registers are
// checked in reg_file, while working registers and addresses from 80h up are checked in internal
// RAM.
constexpr uint16_t CODE = 0x0300;
constexpr uint8_t FLAGS = 0xA5;  // moves keep PS1 as it is

class MovesTest : public CpuTest {
protected:
    // The base set-up runs first, so that FLAGS is the last value written to PS1 before a test
    // starts.
    void SetUp() override {
        CpuTest::SetUp();
        reg_file[PS1] = FLAGS;
    }
    // Returns the cycle count for the caller to compare. A wrong instruction length shows up here,
    // as the program counter must be CODE plus the number of bytes given.
    unsigned run(std::initializer_list<uint8_t> bytes) {
        unsigned cycles = run_one(CODE, bytes);
        EXPECT_EQ(pc, CODE + bytes.size());
        EXPECT_EQ(reg_file[PS1], FLAGS);
        return cycles;
    }
};

TEST_F(MovesTest, ByteMovesBetweenRegistersAndFromImmediates) {
    INTERNAL_RAM[0x91] = 0x5A;
    EXPECT_EQ(run({0x48, 0x91, 0x92}), 6u);  // MOV 92h, 91h
    EXPECT_EQ(INTERNAL_RAM[0x92], 0x5A);

    EXPECT_EQ(run({0x58, 0x3C, IE1}), 6u);  // MOV IE1, #3Ch
    EXPECT_EQ(reg_file[IE1], 0x3C);

    EXPECT_EQ(run({0x48, IE1, 0x0B}), 6u);  // MOV R11, IE1
    EXPECT_EQ(wreg(11), 0x3C);

    INTERNAL_RAM[0xA0] = 0x77;
    EXPECT_EQ(run({0xB3, 0xA0}), 4u);  // MOV r3, A0h
    EXPECT_EQ(wreg(3), 0x77);

    set_wreg(6, 0x66);
    EXPECT_EQ(run({0xBE, 0xA1}), 4u);  // MOV A1h, r6
    EXPECT_EQ(INTERNAL_RAM[0xA1], 0x66);

    EXPECT_EQ(run({0xC7, 0xE7}), 4u);  // MOV r7, #E7h
    EXPECT_EQ(wreg(7), 0xE7);
}

// The window base in PS0 is added to the register number: 48h + 2 = 4Ah. Byte 02h must stay zero,
// which shows that the base was not ignored.
TEST_F(MovesTest, WorkingRegisterMovesFollowTheWindow) {
    reg_file[PS0] = 0x48;
    EXPECT_EQ(run({0xC2, 0x99}), 4u);  // MOV r2, #99h
    EXPECT_EQ(INTERNAL_RAM[0x4A], 0x99);
    EXPECT_EQ(INTERNAL_RAM[0x02], 0x00);
}

// The low three opcode bits select register 10h-17h. Opcode C8h loads 10h with C8h ^ 5Fh = 97h, so
// each register gets a different value.
TEST_F(MovesTest, PortRegisterLoadsGoThroughWriteReg) {
    for (uint8_t op = 0xC8; op <= 0xCF; ++op) {
        const uint8_t value = static_cast<uint8_t>(op ^ 0x5F);
        EXPECT_EQ(run({op, value}), 4u);
        EXPECT_EQ(reg_file[0x10 + (op & 7)], value) << std::hex << int(op);
    }
    EXPECT_EQ(reg_file[IE0], 0xC8 ^ 0x5F);
    EXPECT_EQ(reg_file[P3], 0xCF ^ 0x5F);
}

// The result is (destination AND mask) OR source. F0h & 0Fh leaves 00h, and OR 35h gives 35h, so
// the source's high nibble passes although the mask has it clear.
TEST_F(MovesTest, MovmMasksTheDestinationButNotTheSource) {
    INTERNAL_RAM[0x90] = 0xF0;
    INTERNAL_RAM[0x91] = 0x35;
    EXPECT_EQ(run({0x5E, 0x90, 0x0F, 0x91}), 9u);  // MOVM 90h, #0Fh, 91h
    EXPECT_EQ(INTERNAL_RAM[0x90], 0x35);

    INTERNAL_RAM[0x90] = 0x0F;
    EXPECT_EQ(run({0x5F, 0x90, 0x0F, 0x30}), 8u);  // MOVM 90h, #0Fh, #30h
    EXPECT_EQ(INTERNAL_RAM[0x90], 0x3F);

    INTERNAL_RAM[0x90] = 0xA5;
    run({0x5F, 0x90, 0xF0, 0x00});
    EXPECT_EQ(INTERNAL_RAM[0x90], 0xA0);
}

TEST_F(MovesTest, WordMoves) {
    INTERNAL_RAM[0x90] = 0x12;
    INTERNAL_RAM[0x91] = 0x34;
    EXPECT_EQ(run({0x4A, 0x90, 0x04}), 8u);  // MOVW RR4, 90h
    EXPECT_EQ(pair(4), 0x1234);

    EXPECT_EQ(run({0x4B, 0xB0, 0xBE, 0xEF}), 9u);  // MOVW B0h, #BEEFh
    EXPECT_EQ(INTERNAL_RAM[0xB0], 0xBE);
    EXPECT_EQ(INTERNAL_RAM[0xB1], 0xEF);
}

// The second byte goes to address 7Fh + 1 = 80h, which is internal RAM and no longer a control
// register.
TEST_F(MovesTest, WordImmediateAtRegister7FhSplitsBetweenRegisterAndRam) {
    run({0x4B, 0x7F, 0xAB, 0xCD});
    EXPECT_EQ(reg_file[0x7F], 0xAB);
    EXPECT_EQ(INTERNAL_RAM[0x80], 0xCD);
}

// The opcode's low three bits are not the pair number divided by two: 79h loads rr8 and 7Ah loads
// rr2. Field 1 gets 2201h, so exchanged bytes or pairs are noticed.
TEST_F(MovesTest, PairImmediateLoadsUseThePairTable) {
    const uint8_t first[8] = {0, 8, 2, 10, 4, 12, 6, 14};
    for (unsigned f = 0; f < 8; ++f) {
        const uint16_t value = static_cast<uint16_t>(0x1100 * (f + 1) + f);
        EXPECT_EQ(run({static_cast<uint8_t>(0x78 + f), static_cast<uint8_t>(value >> 8),
                       static_cast<uint8_t>(value)}),
                  6u);
        EXPECT_EQ(pair(first[f]), value) << "field " << f;
    }
}

// F8h + 14 = 106h, which is cut to eight bits and gives 06h.
TEST_F(MovesTest, PairImmediateWrapsInsideTheWindowSpace) {
    reg_file[PS0] = 0xF8;
    run({0x7F, 0x12, 0x34});  // MOVW rr14: bytes 06h and 07h
    EXPECT_EQ(INTERNAL_RAM[0x06], 0x12);
    EXPECT_EQ(INTERNAL_RAM[0x07], 0x34);
}

struct StoreCase {
    const char* what;
    uint8_t mode;
    bool has_index;
    uint16_t target;
    unsigned cycles;
    uint8_t r2_after;
};

// With a register, the index wraps within page 0: 80h + C0h = 140h, cut to 40h. Without one, the
// index byte 80h means FF80h.
TEST_F(MovesTest, StoreImmediateThroughEveryPointerMode) {
    const StoreCase cases[] = {
        {"@r2", 0x02, false, 0x00C0, 6, 0xC0},
        {"(r2)+", 0x42, false, 0x00C0, 7, 0xC1},
        {"FF80h", 0x80, true, 0xFF80, 11, 0xC0},
        {"80h(r2)", 0x82, true, 0x0040, 8, 0xC0},
        {"-(r2)", 0xC2, false, 0x00BF, 7, 0xBF},
    };
    for (const StoreCase& t : cases) {
        // Two of the modes change r2, so it is loaded again for each case. The target is cleared
        // so that an older value cannot pass as the store.
        set_wreg(2, 0xC0);
        poke(t.target, 0);
        const unsigned cycles = t.has_index ? run({0x5B, t.mode, 0x80, 0x6D}) : run({0x5B, t.mode, 0x6D});
        EXPECT_EQ(cycles, t.cycles) << t.what;
        EXPECT_EQ(peek(t.target), 0x6D) << t.what;
        EXPECT_EQ(wreg(2), t.r2_after) << t.what;
    }
    // FF80h is offset 1F80h of the external RAM, which begins at E000h.
    EXPECT_EQ(EXTERNAL_RAM[0x1F80], 0x6D);
}

// Bit 3 of the mode byte makes 88h illegal. The pushed address is CODE + 2, after the opcode and
// mode byte, and the target stays unwritten.
TEST_F(MovesTest, StoreImmediateWithRegisterFieldIsIllegal) {
    reg_file[SPL] = 0x80;
    EXPECT_EQ(run_one(CODE, {0x5B, 0x88, 0x80, 0x6D}), 0u);
    EXPECT_EQ(pc, NMI_HANDLER);
    EXPECT_EQ(peek_word(0x7E), CODE + 2);
    EXPECT_EQ(peek(0xFF80), 0x00);
}

struct WordStackCase {
    const char* what;
    bool mode16;
    unsigned push_cycles, pop_cycles;
    uint16_t high_at, low_at;
};

// The push lowers the pointer by two and leaves the high byte at the lower address. From 01h the
// 8-bit stack wraps to FFh and 00h without touching SPH, while the 16-bit stack borrows from SPH:
// 0201h - 2 = 01FFh.
TEST_F(MovesTest, PushwAndPopwInBothStackModes) {
    const WordStackCase cases[] = {
        {"8-bit stack, SPL 01h", false, 9, 13, 0x00FF, 0x0000},
        {"16-bit stack, SP 0201h", true, 12, 12, 0x01FF, 0x0200},
    };
    for (const WordStackCase& t : cases) {
        reg_file[SYS] = t.mode16 ? 0x40 : 0x00;
        reg_file[SPH] = 0x02;
        reg_file[SPL] = 0x01;
        INTERNAL_RAM[0x90] = 0xCA;
        INTERNAL_RAM[0x91] = 0xFE;
        EXPECT_EQ(run({0x1E, 0x90}), t.push_cycles) << t.what;
        EXPECT_EQ(peek(t.high_at), 0xCA) << t.what;
        EXPECT_EQ(peek(t.low_at), 0xFE) << t.what;
        EXPECT_EQ(reg_file[SPL], 0xFF) << t.what;
        EXPECT_EQ(reg_file[SPH], t.mode16 ? 0x01 : 0x02) << t.what;

        EXPECT_EQ(run({0x1F, 0xA0}), t.pop_cycles) << t.what;
        EXPECT_EQ(INTERNAL_RAM[0xA0], 0xCA) << t.what;
        EXPECT_EQ(INTERNAL_RAM[0xA1], 0xFE) << t.what;
        EXPECT_EQ(reg_file[SPL], 0x01) << t.what;
        EXPECT_EQ(reg_file[SPH], 0x02) << t.what;
    }
}

// The pointer's own step to 0102h must not replace the popped 0456h, so the destination write has
// to win.
TEST_F(MovesTest, PopwIntoTheStackPointerKeepsThePoppedWord) {
    reg_file[SYS] = 0x40;
    reg_file[SPH] = 0x01;
    reg_file[SPL] = 0x00;
    poke_word(0x0100, 0x0456);
    run({0x1F, SPH});
    EXPECT_EQ(reg_file[SPH], 0x04);
    EXPECT_EQ(reg_file[SPL], 0x56);
}

}  // namespace
