// Bit instructions: BCLR and BSET on registers and memory, BBC and BBS, and the
// bit-flag instructions BMOV, BCMP, BAND, BOR, BXOR.
#include <gtest/gtest.h>

#include <cstdint>

#include "cpu_harness.h"

namespace {

constexpr uint16_t CODE = 0x0300;
using namespace cpu_flags;

// Tests place a byte in RAM or PS1, run one encoded instruction and compare the whole byte
// afterwards, which also reveals changes to neighbouring bits.
class BitsTest : public CpuTest {
protected:
    void SetUp() override {
        CpuTest::SetUp();
        reg_file[SPL] = 0x80;
    }
    void expect_illegal(std::initializer_list<uint8_t> bytes) {
        // Without this reset a second call would push lower down, at 7Bh, and the check at 7Eh
        // would read the address left by the first call.
        reg_file[SPL] = 0x80;
        EXPECT_EQ(run_one(CODE, bytes), 0u);
        EXPECT_EQ(pc, NMI_HANDLER);
        EXPECT_EQ(peek_word(0x7E), CODE + 2);  // found right after byte 1
    }
};

TEST_F(BitsTest, ClearAndSetEveryBitOfARegisterSpaceByte) {
    // The low three opcode bits are the bit number. Starting from FFh for clear and 00h for set
    // exposes a change to the wrong bit: for bit 3 the results are F7h and 08h.
    for (unsigned b = 0; b < 8; ++b) {
        INTERNAL_RAM[0x90] = 0xFF;
        EXPECT_EQ(run_one(CODE, {static_cast<uint8_t>(0xA0 + b), 0x90}), 4u);
        EXPECT_EQ(INTERNAL_RAM[0x90], 0xFF ^ (1u << b)) << b;
        INTERNAL_RAM[0x90] = 0x00;
        EXPECT_EQ(run_one(CODE, {static_cast<uint8_t>(0xA8 + b), 0x90}), 4u);
        EXPECT_EQ(INTERNAL_RAM[0x90], 1u << b) << b;
        EXPECT_EQ(pc, CODE + 2);
    }
    // PS1 is still zero after sixteen instructions, so clearing or setting a bit elsewhere touches
    // no flags.
    EXPECT_EQ(reg_file[PS1], 0);
}

TEST_F(BitsTest, ClearingBit0OfPs1DisablesInterrupts) {
    reg_file[PS1] = C | I;
    // PS1 is an ordinary destination here, and its bit 0 is I. C has to survive the write.
    run_one(CODE, {0xA0, PS1});
    EXPECT_EQ(reg_file[PS1], C);
}

TEST_F(BitsTest, MemoryFormsReachShortDirectAndIndexedBytes) {
    // Byte 1 carries a register in bits 5-3 and the bit number in bits 2-0. Register field 0 means
    // no index, so the last byte is an offset into page FFh: 10h becomes FF10h.
    EXPECT_EQ(run_one(CODE, {0x1D, 0x07, 0x10}), 12u);  // BSET FF10h, #7
    EXPECT_EQ(peek(0xFF10), 0x80);
    EXPECT_EQ(pc, CODE + 3);
    EXPECT_EQ(run_one(CODE, {0x1C, 0x07, 0x10}), 12u);  // BCLR FF10h, #7
    EXPECT_EQ(peek(0xFF10), 0x00);

    // The indexed address stays in one byte: F5h + 10h = 105h wraps to 05h.
    set_wreg(1, 0xF5);
    INTERNAL_RAM[0x05] = 0xFF;
    EXPECT_EQ(run_one(CODE, {0x1C, 0x08, 0x10}), 8u);  // BCLR 10h(r1), #0
    EXPECT_EQ(INTERNAL_RAM[0x05], 0xFE);
    // Bit 4 of FEh is already set, so this run shows that setting it again changes nothing. The
    // byte is then cleared to show the bit really being set.
    EXPECT_EQ(run_one(CODE, {0x1D, 0x0C, 0x10}), 8u);  // BSET 10h(r1), #4
    EXPECT_EQ(INTERNAL_RAM[0x05], 0xFE);
    INTERNAL_RAM[0x05] = 0x00;
    run_one(CODE, {0x1D, 0x0C, 0x10});
    EXPECT_EQ(INTERNAL_RAM[0x05], 0x10);
}

TEST_F(BitsTest, IndexedMemoryFormIsShortSpaceNotRegisterFile) {
    set_wreg(7, 0x0F);
    reg_file[PS1] = 0;
    // 0Fh + 10h = 1Fh, the number PS1 has as a direct operand. A computed address goes to RAM
    // instead, so PS1 must stay zero.
    run_one(CODE, {0x1D, 0x38, 0x10});  // BSET 10h(r7), #0 addresses internal RAM 1Fh
    EXPECT_EQ(INTERNAL_RAM[0x1F], 0x01);
    EXPECT_EQ(reg_file[PS1], 0);
}

TEST_F(BitsTest, MemoryFormsWithBits76SetAreIllegal) {
    expect_illegal({0x1C, 0x40, 0x10});
    expect_illegal({0x1D, 0x87, 0x10});
    // With bit 7 of its byte 1 ignored, the BSET form would have set bit 7 of FF10h, so zero shows
    // that it wrote nothing.
    EXPECT_EQ(peek(0xFF10), 0x00);
}

// The low three opcode bits pick the tested bit; 80h-87h branch when it is clear and 88h-8Fh when
// it is set. value has that bit alone set or alone clear, so testing a different bit gives the
// opposite outcome.
struct BitBranchCase {
    const char* what;
    uint8_t opcode;
    uint8_t value;
    bool taken;
};

TEST_F(BitsTest, BitBranchesTestTheirBit) {
    const BitBranchCase cases[] = {
        {"BBC on a set bit", 0x83, 0x08, false},  {"BBC on a clear bit", 0x83, 0xF7, true},
        {"BBS on a set bit", 0x8F, 0x80, true},   {"BBS on a clear bit", 0x8F, 0x7F, false},
        {"BBC bit 0 clear", 0x80, 0xFE, true},    {"BBS bit 0 set", 0x88, 0x01, true},
    };
    for (const BitBranchCase& t : cases) {
        INTERNAL_RAM[0x90] = t.value;
        // d = FDh: back to the instruction's own first byte.
        EXPECT_EQ(run_one(CODE, {t.opcode, 0x90, 0xFD}), t.taken ? 10u : 6u) << t.what;
        // The displacement counts from the next instruction: 0303h - 3 = 0300h when taken, 0303h
        // otherwise.
        EXPECT_EQ(pc, t.taken ? CODE : CODE + 3) << t.what;
    }
}

TEST_F(BitsTest, BitBranchForwardDisplacement) {
    INTERNAL_RAM[0x90] = 0x00;
    run_one(CODE, {0x80, 0x90, 0x7F});
    // 7Fh is the largest forward step and lands on 0382h; from 80h up the displacement is
    // negative.
    EXPECT_EQ(pc, CODE + 3 + 0x7F);
}

TEST_F(BitsTest, BmovLoadsBfFromABit) {
    INTERNAL_RAM[0x90] = 0x08;
    reg_file[PS1] = C | S | Z | V | D | H | I;
    EXPECT_EQ(run_one(CODE, {0x4E, 0x03, 0x90}), 6u);  // BMOV BF, 90h, #3
    EXPECT_EQ(reg_file[PS1], C | S | D | H | I | BF);
    EXPECT_EQ(pc, CODE + 3);

    INTERNAL_RAM[0x90] = 0xF7;
    reg_file[PS1] = BF | V;
    run_one(CODE, {0x4E, 0x03, 0x90});
    EXPECT_EQ(reg_file[PS1], Z);
}

TEST_F(BitsTest, BmovStoresBfIntoABit) {
    INTERNAL_RAM[0x90] = 0x00;
    reg_file[PS1] = BF | Z;
    // Bit 6 of byte 1 reverses the direction, so 45h stores BF into bit 5. Both runs leave PS1 as
    // it was, Z and V included.
    EXPECT_EQ(run_one(CODE, {0x4E, 0x45, 0x90}), 6u);  // BMOV 90h, #5, BF
    EXPECT_EQ(INTERNAL_RAM[0x90], 0x20);
    EXPECT_EQ(reg_file[PS1], BF | Z);

    INTERNAL_RAM[0x90] = 0xFF;
    reg_file[PS1] = V;
    run_one(CODE, {0x4E, 0x45, 0x90});
    EXPECT_EQ(INTERNAL_RAM[0x90], 0xDF);
    EXPECT_EQ(reg_file[PS1], V);
}

// bf is BF before the operation and bit the tested memory bit. BCMP keeps BF and reports equality
// in Z; the other three write their result to BF and its inverse to Z.
struct BitFlagCase {
    uint8_t mm;  // 0 BCMP, 1 BAND, 2 BOR, 3 BXOR
    bool bf, bit;
    bool bf_after, z_after;
};

TEST_F(BitsTest, BitFlagCombinations) {
    const char* names[4] = {"BCMP", "BAND", "BOR", "BXOR"};
    const BitFlagCase cases[] = {
        {0, false, false, false, true}, {0, false, true, false, false},
        {0, true, false, true, false},  {0, true, true, true, true},
        {1, false, false, false, true}, {1, false, true, false, true},
        {1, true, false, false, true},  {1, true, true, true, false},
        {2, false, false, false, true}, {2, false, true, true, false},
        {2, true, false, true, false},  {2, true, true, true, false},
        {3, false, false, false, true}, {3, false, true, true, false},
        {3, true, false, true, false},  {3, true, true, false, true},
    };
    for (const BitFlagCase& t : cases) {
        INTERNAL_RAM[0x90] = t.bit ? 0x40 : 0xBF;
        const uint8_t kept = C | S | D | H | I;
        // Z starts as the opposite of the expected value and V starts set, so an instruction that
        // leaves either alone fails.
        reg_file[PS1] = static_cast<uint8_t>(kept | V | (t.bf ? BF : 0) | (t.z_after ? 0 : Z));
        // The operation sits in bits 7-6 and the bit number in bits 2-0, so BXOR on bit 6 is C6h.
        EXPECT_EQ(run_one(CODE, {0x4F, static_cast<uint8_t>((t.mm << 6) | 6), 0x90}), 6u);
        const uint8_t expected = static_cast<uint8_t>(kept | (t.bf_after ? BF : 0) | (t.z_after ? Z : 0));
        EXPECT_EQ(reg_file[PS1], expected) << names[t.mm] << " BF=" << t.bf << " bit=" << t.bit;
        EXPECT_EQ(INTERNAL_RAM[0x90], t.bit ? 0x40 : 0xBF);
    }
}

TEST_F(BitsTest, BitFlagFormsRejectUndefinedByte1) {
    // 4Eh has two directions, so bit 7 must be clear as well as bits 5-3. 4Fh uses each value of
    // bits 7-6, which leaves bits 5-3 as its one reason for rejection.
    for (uint8_t b1 : {0x80, 0xC7, 0x08, 0x78}) expect_illegal({0x4E, b1, 0x90});
    for (uint8_t b1 : {0x08, 0xC8, 0x38}) expect_illegal({0x4F, b1, 0x90});
}

}  // namespace
