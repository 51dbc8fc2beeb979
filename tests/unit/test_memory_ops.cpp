// The memory-operand families of opcodes 20h-3Fh: byte ALU on memory, loads, stores
// and pair moves, memory bit branches, BTST, EXTS, DM, and JMP/CALL through pairs and
// vectors. Cycle costs of every form are in test_opcode_map.cpp; here the semantics.
#include <gtest/gtest.h>

#include "cpu/operands.h"
#include "cpu_harness.h"

namespace {

// CpuTest supplies the machine state and helpers. Most tests seed registers and memory, run one
// instruction from 0300h or 0400h, then check what it changed.
class MemoryOps : public CpuTest {};

// Leaves out BF and I, so a test that masks with it ignores whatever state those two bits started
// in.
constexpr uint8_t ARITH_FLAGS = FLAG_C | FLAG_Z | FLAG_S | FLAG_V | FLAG_D | FLAG_H;

// ---- Byte ALU on memory (20h-27h, 30h-37h) ----

struct AluCase {
    const char* name;
    // In the ALU, load and store tests the top two bits of mode pick the form: 00 plain, 01
    // post-increment, 10 direct or indexed, 11 pre-decrement. Bits 5-3 name the data register and
    // bits 2-0 the pointer. 5Bh is 01 011 011, which is r3 with (r3)+.
    uint8_t opcode, mode;
    uint8_t ps1_before;
    uint8_t a, b;
    uint8_t result;     // rD afterwards
    uint8_t ps1_after;  // the arithmetic flags, BF and I as they end
};

// rD op @r1 with the byte at internal RAM 90h.
TEST_F(MemoryOps, OperationsAndTheirFlags) {
    // Each row isolates a flag rule. In the first, 80h + 80h = 100h leaves 00h with C and Z, and V
    // because two negatives gave a positive; H stays clear since the low nibbles are both 0. A CMP
    // row expects rD to come back as a, and the AND row has V cleared while C, D and H survive.
    const AluCase cases[] = {
        {"ADD", 0x21, 0x01, 0x00, 0x80, 0x80, 0x00, FLAG_C | FLAG_Z | FLAG_V},
        {"ADD half carry", 0x21, 0x01, FLAG_D, 0x0F, 0x01, 0x10, FLAG_H},
        {"SUB borrow", 0x22, 0x01, 0x00, 0x00, 0x01, 0xFF, FLAG_C | FLAG_S | FLAG_D | FLAG_H},
        {"CMP keeps D and H", 0x20, 0x01, FLAG_H | FLAG_BF, 0x00, 0x01, 0x00,
         FLAG_C | FLAG_S | FLAG_H | FLAG_BF},
        {"CMP equal", 0x20, 0x01, FLAG_D, 0x05, 0x05, 0x05, FLAG_Z | FLAG_D},
        {"ADC carry in", 0x23, 0x01, FLAG_C, 0xFF, 0x00, 0x00, FLAG_C | FLAG_Z | FLAG_H},
        {"SBC borrow in", 0x24, 0x01, FLAG_C, 0x00, 0x00, 0xFF, FLAG_C | FLAG_S | FLAG_D | FLAG_H},
        {"AND keeps C D H", 0x25, 0x01, FLAG_C | FLAG_D | FLAG_H | FLAG_V, 0xF0, 0x0F, 0x00,
         FLAG_C | FLAG_Z | FLAG_D | FLAG_H},
        {"OR sign", 0x26, 0x01, FLAG_I, 0x80, 0x01, 0x81, FLAG_S | FLAG_I},
        {"XOR zero", 0x27, 0x01, FLAG_V, 0x5A, 0x5A, 0x00, FLAG_Z},
    };
    for (const AluCase& c : cases) {
        set_wreg(0, c.a);
        set_wreg(1, 0x90);
        INTERNAL_RAM[0x90] = c.b;
        // PS1 is seeded for every row, because the previous instruction left its own flags there
        // and the carry-in rows depend on C.
        ps1_reg() = c.ps1_before;
        run_one(0x0300, {c.opcode, c.mode});
        EXPECT_EQ(wreg(0), c.result) << c.name;
        EXPECT_EQ(ps1_reg(), c.ps1_after) << c.name;
        EXPECT_EQ(INTERNAL_RAM[0x90], c.b) << c.name << ": the memory byte is only read";
    }
}

// The same register is destination and pointer, so the order shows in the sum: 40h + 05h = 45h.
// Reading the destination after the increment would give 46h, and writing the pointer back last
// would leave 41h.
TEST_F(MemoryOps, ResultReplacesTheIncrementedPointer) {
    set_wreg(3, 0x40);
    INTERNAL_RAM[0x40] = 0x05;
    run_one(0x0300, {0x21, 0x5B});  // ADD r3, (r3)+
    EXPECT_EQ(wreg(3), 0x45);
    EXPECT_EQ(ps1_reg() & ARITH_FLAGS, 0);
}

// The left operand is the old r2: 10h - 01h = 0Fh, with a borrow from the low nibble that sets H.
// Reading r2 after the decrement would give 0Fh - 01h = 0Eh and no H.
TEST_F(MemoryOps, DestinationIsReadBeforeThePreDecrement) {
    set_wreg(2, 0x10);
    INTERNAL_RAM[0x0F] = 0x01;
    run_one(0x0300, {0x22, 0xD2});  // SUB r2, -(r2)
    EXPECT_EQ(wreg(2), 0x0F);
    EXPECT_TRUE(flag(FLAG_H));
    EXPECT_TRUE(flag(FLAG_D));
}

TEST_F(MemoryOps, CompareStoresNothingButMovesThePointer) {
    set_wreg(1, 0x05);
    set_wreg(4, 0xA0);
    INTERNAL_RAM[0xA0] = 0x05;
    ps1_reg() = FLAG_D | FLAG_H;
    run_one(0x0300, {0x20, 0x4C});  // CMP r1, (r4)+
    EXPECT_EQ(wreg(1), 0x05);
    EXPECT_EQ(wreg(4), 0xA1);
    EXPECT_EQ(ps1_reg(), FLAG_Z | FLAG_D | FLAG_H);
}

// The two arrays are seeded differently and r0 starts at 0, so 81h can only have come from
// internal RAM.
TEST_F(MemoryOps, EightBitGroupNeverReachesIoRegisters) {
    reg_file[PS1] = 0x00;
    INTERNAL_RAM[0x1F] = 0x81;
    set_wreg(1, 0x1F);
    set_wreg(0, 0x00);
    run_one(0x0300, {0x26, 0x01});  // OR r0, @r1
    EXPECT_EQ(wreg(0), 0x81);
}

TEST_F(MemoryOps, ShortDirectAndSixteenBitForms) {
    // EXTERNAL_RAM starts at logical E000h, so FF30h is index 1F30h.
    EXTERNAL_RAM[0x1F30] = 0x3C;  // logical FF30h
    set_wreg(0, 0xF0);
    EXPECT_EQ(run_one(0x0300, {0x25, 0x80, 0x30}), 10u);  // AND r0, FF30h
    EXPECT_EQ(wreg(0), 0x30);
    EXPECT_EQ(pc, 0x0303);

    // With pointer field 0 the operand is a plain address, otherwise the register is added to it.
    // In the 16-bit group field 1 names rr8, not a pair numbered 1. The sum wraps at no point here
    // and reaches E000h, index 0 of EXTERNAL_RAM.
    set_pair(8, 0xCDCC);  // rr8: 1234h + CDCCh = E000h
    EXTERNAL_RAM[0x0000] = 0x0F;
    set_wreg(0, 0xFF);
    EXPECT_EQ(run_one(0x0300, {0x35, 0x81, 0x12, 0x34}), 15u);  // AND r0, 1234h(rr8)
    EXPECT_EQ(wreg(0), 0x0F);
    EXPECT_EQ(pc, 0x0304);

    set_wreg(1, 0x44);
    EXTERNAL_RAM[0x1F20] = 0x44;
    EXPECT_EQ(run_one(0x0300, {0x20, 0x88, 0x20}), 10u);  // CMP r1, FF20h
    EXPECT_TRUE(flag(FLAG_Z));
    EXPECT_EQ(pc, 0x0303);

    // One more than r1: 44h - 45h borrows, so C is set and Z, left set by the compare before, must
    // be cleared.
    poke(0xE234, 0x45);
    EXPECT_EQ(run_one(0x0300, {0x30, 0x88, 0xE2, 0x34}), 11u);  // CMP r1, E234h
    EXPECT_FALSE(flag(FLAG_Z));
    EXPECT_TRUE(flag(FLAG_C));
    EXPECT_EQ(pc, 0x0304);
}

// The byte is fetched at FFFFh before the pointer steps to 0000h, so the sum is 01h + 01h.
TEST_F(MemoryOps, PairPostIncrementWrapsAtSixteenBits) {
    set_pair(2, 0xFFFF);
    poke(0xFFFF, 0x01);
    set_wreg(0, 0x01);
    run_one(0x0300, {0x31, 0x42});  // ADD r0, (rr2)+
    EXPECT_EQ(wreg(0), 0x02);
    EXPECT_EQ(pair(2), 0x0000);
}

// ---- Loads, stores, pair moves, MOV PS0 (28h, 29h, 2Eh, 38h-3Ch) ----

TEST_F(MemoryOps, IndexedLoadWrapsInTheShortSpace) {
    // 20h + F0h = 110h, cut to 10h. The register file has a different value at 10h, so 9Ch shows
    // that the load went to internal RAM.
    set_wreg(1, 0xF0);
    INTERNAL_RAM[0x10] = 0x9C;
    reg_file[0x10] = 0x00;
    EXPECT_EQ(run_one(0x0300, {0x28, 0x81, 0x20}), 7u);  // MOV r0, 20h(r1)
    EXPECT_EQ(wreg(0), 0x9C);
}

// The same operand byte 40h means two places. With pointer field 0 it is FF40h in external RAM;
// with r1 it is 40h + D0h = 110h, cut to 10h in internal RAM.
TEST_F(MemoryOps, StoreShortDirectIsMemoryIndexedIsInternalRam) {
    set_wreg(0, 0x5E);
    set_wreg(1, 0xD0);
    EXPECT_EQ(run_one(0x0300, {0x29, 0x80, 0x40}), 10u);  // MOV FF40h, r0
    EXPECT_EQ(EXTERNAL_RAM[0x1F40], 0x5E);
    EXPECT_EQ(run_one(0x0300, {0x29, 0x81, 0x40}), 9u);  // MOV 40h(r1), r0
    EXPECT_EQ(INTERNAL_RAM[0x10], 0x5E);
}

// A word access steps the pair by 2 and uses the stepped value: 0000h - 2 = FFFEh.
TEST_F(MemoryOps, WordLoadThroughPreDecrementWraps) {
    set_pair(2, 0x0000);
    poke_word(0xFFFE, 0x1357);
    EXPECT_EQ(run_one(0x0300, {0x3A, 0xC2}), 16u);  // MOVW rr0, -(rr2)
    EXPECT_EQ(pair(0), 0x1357);
    EXPECT_EQ(pair(2), 0xFFFE);
}

// Words are stored high byte first, and each byte address wraps by itself: A1h at FFFFh, B2h at
// 0000h. The pointer ends at FFFFh + 2 = 0001h.
TEST_F(MemoryOps, WordStoreThroughPostIncrementWraps) {
    set_pair(4, 0xFFFF);
    set_pair(6, 0xA1B2);
    EXPECT_EQ(run_one(0x0300, {0x3B, 0x74}), 16u);  // MOVW (rr4)+, rr6
    EXPECT_EQ(peek(0xFFFF), 0xA1);
    EXPECT_EQ(peek(0x0000), 0xB2);
    EXPECT_EQ(pair(4), 0x0001);
}

TEST_F(MemoryOps, StoresIntoRomLandInDummyMemory) {
    // The ROM contents are read beforehand, so the check holds whatever the test image has there.
    const uint8_t rom = peek(0x2000);
    set_wreg(0, 0x77);
    run_one(0x0300, {0x39, 0x80, 0x20, 0x00});  // MOV 2000h, r0
    EXPECT_EQ(peek(0x2000), rom);
    EXPECT_EQ(DUMMY_MEM[0x000], 0x77);
    set_pair(2, 0x1234);
    const uint16_t rom_word = peek_word(0x3000);
    run_one(0x0300, {0x3B, 0x90, 0x30, 0x00});  // MOVW 3000h, rr2
    EXPECT_EQ(peek_word(0x3000), rom_word);
    // 2000h and 3000h both map to index 0 of DUMMY_MEM, so the word store overwrites the 77h left
    // by the byte store.
    EXPECT_EQ(DUMMY_MEM[0x000], 0x12);
    EXPECT_EQ(DUMMY_MEM[0x001], 0x34);
}

TEST_F(MemoryOps, PairMove) {
    set_pair(2, 0x4242);
    set_pair(12, 0x9876);
    EXPECT_EQ(run_one(0x0300, {0x3C, 0x15}), 7u);  // MOVW rr2, rr12
    EXPECT_EQ(pair(2), 0x9876);
    EXPECT_EQ(pair(12), 0x9876);
    // Source and destination are the same pair, which must keep its value and cost the same 7
    // cycles. Field 5 in the move above names rr12, in line with field 1 being rr8.
    EXPECT_EQ(run_one(0x0300, {0x3C, 0x12}), 7u);  // MOVW rr2, rr2
    EXPECT_EQ(pair(2), 0x9876);
}

// The upper five bits of FBh place the window at F8h, so r0 is internal RAM F8h. r8 would be at
// 100h and wraps to 00h. The low three bits are kept in PS0 but do not shift the window.
TEST_F(MemoryOps, MovePs0MovesTheWindowAndTheLevel) {
    INTERNAL_RAM[0xF8] = 0x11;
    INTERNAL_RAM[0x00] = 0x22;
    EXPECT_EQ(run_one(0x0300, {0x2E, 0xFB}), 4u);  // MOV PS0, #0FBh
    EXPECT_EQ(reg_file[PS0], 0xFB);
    EXPECT_EQ(wreg(0), 0x11);
    EXPECT_EQ(wreg(8), 0x22);
}

TEST_F(MemoryOps, MovesLeaveTheFlags) {
    // Forms shorter than four bytes are padded with zeros, which are not executed because one
    // instruction is run.
    const uint8_t forms[][4] = {
        {0x28, 0x01, 0, 0}, {0x29, 0x41, 0, 0}, {0x38, 0x02, 0, 0}, {0x39, 0xC2, 0, 0},
        {0x3A, 0x82, 0x00, 0x10}, {0x3B, 0x80, 0xE0, 0x00}, {0x3C, 0x00, 0, 0}, {0x2E, 0x00, 0, 0},
    };
    for (const auto& f : forms) {
        ps1_reg() = 0xA5;
        set_wreg(1, 0x90);
        // E100h keeps the accesses through rr2 in external RAM, away from ROM and registers.
        set_pair(2, 0xE100);
        run_one(0x0300, {f[0], f[1], f[2], f[3]});
        EXPECT_EQ(ps1_reg(), 0xA5) << std::hex << unsigned(f[0]);
    }
}

// ---- Memory bit branches, BTST, EXTS, DM (2Ah-2Dh, 2Fh, 3Dh) ----

TEST_F(MemoryOps, BitBranchOnShortDirectByte) {
    EXTERNAL_RAM[0x1F10] = 0xFE;  // FF10h bit 0 clear
    // The offset is signed and counts from the end of the four-byte instruction: 0304h - 2 =
    // 0302h. A taken branch costs 4 cycles more than falling through.
    EXPECT_EQ(run_one(0x0300, {0x2A, 0x00, 0x10, 0xFE}), 16u);  // BBC FF10h, #0
    EXPECT_EQ(pc, 0x0302);
    EXTERNAL_RAM[0x1F10] = 0x01;
    EXPECT_EQ(run_one(0x0300, {0x2A, 0x00, 0x10, 0xFE}), 12u);
    EXPECT_EQ(pc, 0x0304);
}

// The second byte 0Fh is 001 111, index r1 and bit 7; index field 0 selects the FFxxh form
// instead. F0h + 20h = 110h is cut to 10h.
TEST_F(MemoryOps, BitBranchOnIndexedByteWraps) {
    set_wreg(1, 0x20);
    INTERNAL_RAM[0x10] = 0x80;
    EXPECT_EQ(run_one(0x0300, {0x2B, 0x0F, 0xF0, 0x10}), 14u);  // BBS F0h(r1), #7
    EXPECT_EQ(pc, 0x0314);
    INTERNAL_RAM[0x10] = 0x7F;
    EXPECT_EQ(run_one(0x0300, {0x2B, 0x0F, 0xF0, 0x10}), 10u);
    EXPECT_EQ(pc, 0x0304);
}

TEST_F(MemoryOps, BitBranchesChangeNoFlag) {
    ps1_reg() = 0x5A;
    run_one(0x0300, {0x2B, 0x00, 0x10, 0x00});
    EXPECT_EQ(ps1_reg(), 0x5A);
}

struct BtstCase {
    uint8_t value, mask;
    // True when value AND mask is zero, which includes an empty mask on any value.
    bool zero;
};

TEST_F(MemoryOps, BitTestSetsOnlyZAndClearsV) {
    const BtstCase cases[] = {
        {0xFF, 0x00, true}, {0x00, 0x00, true}, {0x00, 0xFF, true},
        {0x01, 0xFF, false}, {0x10, 0x10, false}, {0x10, 0xEF, true},
    };
    for (const BtstCase& c : cases) {
        // Starting from all clear and all set shows both directions: Z is written either way, V
        // ends clear, and the other six bits keep what they had.
        for (uint8_t before : {uint8_t(0x00), uint8_t(0xFF)}) {
            INTERNAL_RAM[0x90] = c.value;
            ps1_reg() = before;
            EXPECT_EQ(run_one(0x0300, {0x2F, 0x90, c.mask}), 6u);
            // The complement is computed as int, so the cast brings it back to eight bits before
            // the AND.
            const uint8_t kept = before & static_cast<uint8_t>(~(FLAG_Z | FLAG_V));
            EXPECT_EQ(ps1_reg(), kept | (c.zero ? FLAG_Z : 0));
            EXPECT_EQ(INTERNAL_RAM[0x90], c.value);
        }
    }
}

// Bit 7 of the low byte r5 fills the high byte r4: 80h gives FFh and 7Fh gives 00h. The old r4 has
// no influence and r5 is unchanged.
TEST_F(MemoryOps, SignExtensionOfAWorkingPair) {
    set_wreg(5, 0x80);
    set_wreg(4, 0x12);
    EXPECT_EQ(run_one(0x0300, {0x2C, 0x04}), 6u);  // EXTS R4:R5
    EXPECT_EQ(wreg(4), 0xFF);
    EXPECT_EQ(wreg(5), 0x80);
    set_wreg(5, 0x7F);
    run_one(0x0300, {0x2C, 0x04});
    EXPECT_EQ(wreg(4), 0x00);
    EXPECT_EQ(wreg(5), 0x7F);
}

TEST_F(MemoryOps, SignExtensionWritesBothRegisterBytes) {
    // MMU0:MMU1 as the word: both bytes go through write_reg.
    EXTERNAL_ROM[0xFF * 8192 + 4096] = 0xD7;
    reg_file[MMU0] = 0x00;
    reg_file[MMU1] = 0x85;
    // Bit 7 of 85h makes MMU0 FFh. Only a write with its side effects switches the bank, so D7h,
    // placed 1000h into 8 KB bank FFh, then appears at 1000h.
    run_one(0x0300, {0x2C, MMU0});
    EXPECT_EQ(reg_file[MMU0], 0xFF);
    EXPECT_EQ(peek(0x1000), 0xD7) << "the MMU0 write remapped page 1";
}

TEST_F(MemoryOps, SignExtensionInInternalRam) {
    INTERNAL_RAM[0xFF] = 0x00;
    set_wreg(0, 0x90);  // the low byte wraps to register 00h
    run_one(0x0300, {0x2C, 0xFF});
    EXPECT_EQ(INTERNAL_RAM[0xFF], 0xFF);
}

TEST_F(MemoryOps, DmReadsItsRegisterOnceAndChangesNothing) {
    // 1Ch is exactly bits 2-4, so 00h afterwards shows that DM performed a real register read,
    // although it keeps no result.
    reg_file[UARTS] = 0x1C;
    ps1_reg() = 0x3C;
    EXPECT_EQ(run_one(0x0300, {0x3D, UARTS}), 4u);  // DM UARTS: the read clears bits 2-4
    EXPECT_EQ(reg_file[UARTS], 0x00);
    EXPECT_EQ(ps1_reg(), 0x3C);
    EXPECT_EQ(pc, 0x0302);
    EXPECT_EQ(run_one(0x0300, {0x2D, 0x55}), 4u);  // DM #55h
    EXPECT_EQ(ps1_reg(), 0x3C);
    EXPECT_EQ(pc, 0x0302);
}

// ---- JMP and CALL through a pair or a vector (3Eh, 3Fh) ----

TEST_F(MemoryOps, JumpThroughPair) {
    set_pair(2, 0x1234);
    EXPECT_EQ(run_one(0x0300, {0x3E, 0x02}), 7u);
    EXPECT_EQ(pc, 0x1234);
}

TEST_F(MemoryOps, JumpThroughMemoryVector) {
    // poke_word changes what is read at a ROM address, unlike a CPU store, so a vector can be
    // planted there.
    poke_word(0x1000, 0x2000);
    EXPECT_EQ(run_one(0x0300, {0x3E, 0x40, 0x10, 0x00}), 15u);
    EXPECT_EQ(pc, 0x2000);
}

TEST_F(MemoryOps, JumpThroughIndexedVectorUsesAnUnsignedIndex) {
    // FEh is added as 254: 1000h + FEh = 10FEh. Taken as signed it would give 0FFEh.
    set_wreg(2, 0xFE);
    poke_word(0x10FE, 0xE123);
    EXPECT_EQ(run_one(0x0300, {0x3E, 0x50, 0x10, 0x00}), 19u);
    EXPECT_EQ(pc, 0xE123);
}

// The second vector byte is at FFFFh + 1, which wraps to 0000h. The high byte comes first, giving
// 1234h.
TEST_F(MemoryOps, VectorAtTheTopTakesItsLowByteFromZero) {
    poke(0xFFFF, 0x12);
    poke(0x0000, 0x34);
    run_one(0x0300, {0x3E, 0x40, 0xFF, 0xFF});
    EXPECT_EQ(pc, 0x1234);
}

TEST_F(MemoryOps, CallThroughPairSixteenBitStack) {
    // SYS bit 6 selects the 16-bit stack. The return address 0402h goes below 0200h, high byte at
    // the lower address, and the borrow out of SPL must reach SPH.
    reg_file[SYS] = 0x40;
    reg_file[SPH] = 0x02;
    reg_file[SPL] = 0x00;
    set_pair(4, 0xE800);
    EXPECT_EQ(run_one(0x0400, {0x3F, 0x04}), 14u);
    EXPECT_EQ(peek(0x01FE), 0x04);
    EXPECT_EQ(peek(0x01FF), 0x02);
    EXPECT_EQ(reg_file[SPH], 0x01);
    EXPECT_EQ(reg_file[SPL], 0xFE);
    EXPECT_EQ(pc, 0xE800);
}

// With the 8-bit stack SPL wraps from 00h to FEh inside the first 256 bytes, and SPH keeps its
// 77h.
TEST_F(MemoryOps, CallThroughPairEightBitStack) {
    reg_file[SPH] = 0x77;
    reg_file[SPL] = 0x00;
    set_pair(4, 0xE800);
    EXPECT_EQ(run_one(0x0400, {0x3F, 0x04}), 11u);
    EXPECT_EQ(peek(0x00FE), 0x04);
    EXPECT_EQ(peek(0x00FF), 0x02);
    EXPECT_EQ(reg_file[SPL], 0xFE);
    EXPECT_EQ(reg_file[SPH], 0x77);
}

// The pushed 0404h overwrites the vector itself, so pushing first would make the jump go to 0404h.
TEST_F(MemoryOps, CallReadsTheVectorBeforePushing) {
    poke_word(0x00FE, 0x5678);  // where the return address will go
    EXPECT_EQ(run_one(0x0400, {0x3F, 0x40, 0x00, 0xFE}), 19u);
    EXPECT_EQ(pc, 0x5678);
    EXPECT_EQ(peek_word(0x00FE), 0x0404);
}

TEST_F(MemoryOps, CallThroughIndexedVectorReturnsAfterFourBytes) {
    reg_file[SYS] = 0x40;
    reg_file[SPH] = 0xE2;
    reg_file[SPL] = 0x00;
    // Index r7 sits in bits 5-3 of 78h: E100h + 04h = E104h.
    set_wreg(7, 0x04);
    poke_word(0xE104, 0x0ABC);
    EXPECT_EQ(run_one(0x0400, {0x3F, 0x78, 0xE1, 0x00}), 26u);
    EXPECT_EQ(pc, 0x0ABC);
    EXPECT_EQ(peek_word(0xE1FE), 0x0404);
}

}  // namespace
