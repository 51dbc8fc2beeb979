// Operand decoding: the working-register window, pairs, the register and short spaces,
// the pointer modes with their update order and wraps, and relative targets.
#include <gtest/gtest.h>

#include "cpu/operands.h"
#include "cpu_harness.h"

namespace {

class Operands : public CpuTest {};

// ---- Window and pairs ----

TEST_F(Operands, WindowBaseComesFromPs0HighBitsAndWraps) {
    reg_file[PS0] = 0xFF;  // the level bits play no part
    EXPECT_EQ(working_reg_address(0), 0xF8);
    EXPECT_EQ(working_reg_address(8), 0x00);
    INTERNAL_RAM[0x00] = 0x42;
    EXPECT_EQ(read_working(8), 0x42);
    write_working(15, 0x99);
    EXPECT_EQ(INTERNAL_RAM[0x07], 0x99);
}

TEST_F(Operands, PairTableOrderAndByteOrder) {
    const uint8_t first[8] = {0, 8, 2, 10, 4, 12, 6, 14};
    reg_file[PS0] = 0x40;
    for (unsigned f = 0; f < 8; ++f) {
        EXPECT_EQ(pair_table[f], first[f]);
        write_pair(f, static_cast<uint16_t>(0x1100 * (f + 1) + f));
        EXPECT_EQ(INTERNAL_RAM[0x40 + first[f]], static_cast<uint8_t>((0x1100 * (f + 1) + f) >> 8));
        EXPECT_EQ(INTERNAL_RAM[0x40 + first[f] + 1], static_cast<uint8_t>(0x1100 * (f + 1) + f));
        EXPECT_EQ(read_pair(f), static_cast<uint16_t>(0x1100 * (f + 1) + f));
    }
}

TEST_F(Operands, PairAtTheTopOfTheWindowWrapsIntoPageStart) {
    reg_file[PS0] = 0xF8;
    write_pair(7, 0xCAFE);  // rr14 = R14:R15 = bytes 06h, 07h
    EXPECT_EQ(INTERNAL_RAM[0x06], 0xCA);
    EXPECT_EQ(INTERNAL_RAM[0x07], 0xFE);
    write_pair(3, 0xBEEF);  // rr10 = bytes 02h, 03h
    EXPECT_EQ(INTERNAL_RAM[0x02], 0xBE);
    EXPECT_EQ(INTERNAL_RAM[0x03], 0xEF);
}

// ---- Register space and short space ----

TEST_F(Operands, RegisterSpaceReachesIoRegistersShortSpaceDoesNot) {
    MachineRegs cpu;
    reg_file[PS1] = 0x5A;
    INTERNAL_RAM[0x1F] = 0x11;
    EXPECT_EQ(reg_space_read(cpu, 0x1F), 0x5A);
    EXPECT_EQ(short_space_read(0x1F), 0x11);
    INTERNAL_RAM[0x90] = 0x33;
    EXPECT_EQ(reg_space_read(cpu, 0x90), 0x33);
    reg_file[PS0] = 0x20;
    INTERNAL_RAM[0x25] = 0x77;
    EXPECT_EQ(reg_space_read(cpu, 0x05), 0x77);
}

TEST_F(Operands, RegisterSpaceWriteHasTheIoSideEffect) {
    EXTERNAL_ROM[3 * 8192] = 0xA1;
    MachineRegs cpu;
    reg_space_write(cpu, MMU1, 3);
    EXPECT_EQ(peek(0x2000), 0xA1) << "MMU1 remapped page 2";
    short_space_write(MMU1, 5);
    EXPECT_EQ(reg_file[MMU1], 3) << "the short space is plain RAM";
    EXPECT_EQ(INTERNAL_RAM[MMU1], 5);
}

TEST_F(Operands, RegisterWordsHighByteFirstEachByItsOwnRule) {
    MachineRegs cpu;
    reg_word_write(cpu, 0x7F, 0x1234);
    EXPECT_EQ(reg_file[0x7F], 0x12);
    EXPECT_EQ(INTERNAL_RAM[0x80], 0x34);
    EXPECT_EQ(reg_word_read(cpu, 0x7F), 0x1234);
    reg_word_write(cpu, 0xFF, 0xABCD);  // wraps to register 00h, R0 in the window
    EXPECT_EQ(INTERNAL_RAM[0xFF], 0xAB);
    EXPECT_EQ(wreg(0), 0xCD);
    EXPECT_EQ(reg_word_read(cpu, 0xFF), 0xABCD);
}

// ---- Relative targets ----

TEST_F(Operands, Rel8IsSignedFromTheNextInstruction) {
    struct Case {
        uint16_t after;  // pc after the instruction
        uint8_t d;
        uint16_t target;
    };
    const Case cases[] = {{0x0102, 0x80, 0x0082}, {0x0102, 0x7F, 0x0181}, {0x0006, 0xF0, 0xFFF6}, {0xFFFE, 0x05, 0x0003}};
    MachineRegs cpu;
    for (const Case& c : cases) {
        pc = c.after;
        branch_rel8(cpu, c.d);
        EXPECT_EQ(pc, c.target) << std::hex << c.after << " " << unsigned(c.d);
    }
}

// ---- Mode classes ----

TEST_F(Operands, ModeClassSeparatesDirectFromIndexed) {
    EXPECT_EQ(mode_class(0x07), MODE_IND);
    EXPECT_EQ(mode_class(0x41), MODE_POSTINC);
    EXPECT_EQ(mode_class(0x81), MODE_INDEX);
    EXPECT_EQ(mode_class(0xB8), MODE_DIRECT);  // register field does not matter
    EXPECT_EQ(mode_class(0xC0), MODE_PREDEC);
}

// ---- 8-bit pointer modes ----

struct Ptr8Case {
    uint8_t mode;
    uint8_t pointer_before;
    uint8_t n;  // mode 10 only
    uint16_t address;
    uint8_t pointer_after;
};

TEST_F(Operands, EightBitModesAddressAndUpdate) {
    const Ptr8Case cases[] = {
        {0x01, 0x1F, 0, 0x001F, 0x1F},   // @r1
        {0x41, 0xFF, 0, 0x00FF, 0x00},   // (r1)+ wraps after the access
        {0xC1, 0x00, 0, 0x00FF, 0xFF},   // -(r1) wraps before it
        {0x81, 0x90, 0x80, 0x0010, 0x90},  // 80h(r1) wraps at 8 bits
        {0x80, 0x90, 0x40, 0xFF40, 0x90},  // FF40h: r0 is no index
    };
    for (const Ptr8Case& c : cases) {
        set_wreg(c.mode & 7, c.pointer_before);
        load_code(0x0300, {c.n});
        MachineRegs cpu;
        const uint16_t a = mode8_address(cpu, c.mode);
        EXPECT_EQ(a, c.address) << std::hex << unsigned(c.mode);
        EXPECT_EQ(mode8_is_direct(c.mode), c.address >= 0xFF00);
        mode8_update(cpu, c.mode);
        EXPECT_EQ(wreg(c.mode & 7), c.pointer_after) << std::hex << unsigned(c.mode);
        EXPECT_EQ(pc, (c.mode >> 6) == 2 ? 0x0301 : 0x0300) << "only mode 10 fetches a byte";
    }
}

TEST_F(Operands, ShortDirectIsFullMemoryIndexedIsInternalRam) {
    EXTERNAL_RAM[0x1F40] = 0x66;  // logical FF40h
    INTERNAL_RAM[0x40] = 0x55;
    EXPECT_EQ(mode8_read(0x80, 0xFF40), 0x66);
    EXPECT_EQ(mode8_read(0x00, 0x0040), 0x55);
    mode8_write(0x80, 0xFF41, 0x01);
    EXPECT_EQ(EXTERNAL_RAM[0x1F41], 0x01);
}

// ---- 16-bit pointer modes ----

struct Ptr16Case {
    uint8_t mode;
    unsigned size;
    uint16_t pair_before;
    uint16_t nnnn;
    uint16_t address;
    uint16_t pair_after;
};

TEST_F(Operands, SixteenBitModesAddressAndUpdate) {
    const Ptr16Case cases[] = {
        {0x02, 1, 0x1234, 0, 0x1234, 0x1234},        // @rr2
        {0x42, 1, 0xFFFF, 0, 0xFFFF, 0x0000},        // (rr2)+ byte wraps
        {0x42, 2, 0xFFFF, 0, 0xFFFF, 0x0001},        // (rr2)+ word
        {0xC2, 1, 0x0000, 0, 0xFFFF, 0xFFFF},        // -(rr2) byte
        {0xC2, 2, 0x0000, 0, 0xFFFE, 0xFFFE},        // -(rr2) word
        {0x82, 1, 0x0020, 0xFFF0, 0x0010, 0x0020},   // FFF0h(rr2) wraps at 16 bits
        {0x80, 1, 0x0020, 0x4567, 0x4567, 0x0020},   // 4567h: rr0 is no index
    };
    for (const Ptr16Case& c : cases) {
        write_pair(c.mode & 7, c.pair_before);
        load_code(0x0300, {static_cast<uint8_t>(c.nnnn >> 8), static_cast<uint8_t>(c.nnnn)});
        MachineRegs cpu;
        EXPECT_EQ(mode16_address(cpu, c.mode, c.size), c.address) << std::hex << unsigned(c.mode);
        mode16_update(cpu, c.mode, c.size);
        EXPECT_EQ(read_pair(c.mode & 7), c.pair_after) << std::hex << unsigned(c.mode);
        EXPECT_EQ(pc, (c.mode >> 6) == 2 ? 0x0302 : 0x0300);
    }
}

// ---- Update order seen through whole instructions ----

TEST_F(Operands, LoadThroughItsOwnPostIncrementKeepsTheLoadedByte) {
    set_wreg(3, 0x80);
    INTERNAL_RAM[0x80] = 0x33;
    run_one(0x0300, {0x28, 0x5B});  // MOV r3, (r3)+
    EXPECT_EQ(wreg(3), 0x33);
}

TEST_F(Operands, StoreThroughItsOwnPostIncrementStoresTheOldPointer) {
    set_wreg(3, 0x80);
    run_one(0x0300, {0x29, 0x5B});  // MOV (r3)+, r3
    EXPECT_EQ(INTERNAL_RAM[0x80], 0x80);
    EXPECT_EQ(wreg(3), 0x81);
}

TEST_F(Operands, StoreThroughItsOwnPreDecrementStoresTheOldPointer) {
    set_wreg(3, 0x80);
    run_one(0x0300, {0x29, 0xDB});  // MOV -(r3), r3
    EXPECT_EQ(INTERNAL_RAM[0x7F], 0x80);
    EXPECT_EQ(wreg(3), 0x7F);
}

TEST_F(Operands, WordLoadIntoThePointerPairKeepsTheLoadedWord) {
    write_pair(2, 0xE010);  // rr2
    poke_word(0xE010, 0xABCD);
    run_one(0x0300, {0x3A, 0x52});  // MOVW rr2, (rr2)+
    EXPECT_EQ(read_pair(2), 0xABCD);
}

TEST_F(Operands, WordStoreThroughItsOwnPostIncrement) {
    write_pair(2, 0xE010);
    run_one(0x0300, {0x3B, 0x52});  // MOVW (rr2)+, rr2
    EXPECT_EQ(peek_word(0xE010), 0xE010);
    EXPECT_EQ(read_pair(2), 0xE012);
}

}  // namespace
