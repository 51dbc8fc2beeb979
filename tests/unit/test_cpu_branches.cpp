// Branches, calls and returns: the sixteen branch conditions through BR cc and JMP cc,
// DBNZ, CALL, CALS, RET and IRET in both stack modes.
#include <gtest/gtest.h>

#include <cstdint>

#include "cpu/flags.h"
#include "cpu_harness.h"

namespace {

using namespace cpu_flags;

using BranchesTest = CpuTest;

// The condition table written out flag by flag.
bool expected_condition(unsigned cc, bool c, bool z, bool s, bool v) {
    // Codes 8 to 15 are the opposites of codes 0 to 7. Signed tests compare S with V because
    // overflow inverts the sign: 80h - 01h gives 7Fh with S clear and V set, and LT still holds.
    // The default branch stands for code 15, so cc must stay below 16.
    switch (cc) {
        case 0: return false;             // F
        case 1: return s != v;            // LT
        case 2: return z || s != v;       // LE
        case 3: return c || z;            // ULE
        case 4: return v;                 // OV
        case 5: return s;                 // MI
        case 6: return z;                 // Z
        case 7: return c;                 // C
        case 8: return true;              // T
        case 9: return s == v;            // GE
        case 10: return !z && s == v;     // GT
        case 11: return !c && !z;         // UGT
        case 12: return !v;               // NOV
        case 13: return !s;               // PL
        case 14: return !z;               // NZ
        default: return !c;               // NC
    }
}

TEST_F(BranchesTest, EveryConditionInEveryFlagState) {
    for (unsigned cc = 0; cc < 16; ++cc) {
        for (unsigned state = 0; state < 16; ++state) {
            // C, Z, S and V sit in bits 7 to 4 of PS1 in this order, so shifting state left by
            // four gives the real flag byte.
            const bool c = state & 8, z = state & 4, s = state & 2, v = state & 1;
            // The other flag bits must not matter.
            const uint8_t ps1 = static_cast<uint8_t>((state << 4) | ((cc * 3 + state) & 0x0F));
            const bool taken = expected_condition(cc, c, z, s, v);

            reg_file[PS1] = ps1;
            MachineRegs machine;
            // The condition is tried first through the helper alone, then through both
            // instructions, which separates a wrong condition from a wrong branch.
            EXPECT_EQ(branch_condition(machine, cc), taken) << "cc " << cc << " state " << state;

            // BR cc, +10h
            EXPECT_EQ(run_one(0x0200, {static_cast<uint8_t>(0xD0 + cc), 0x10}), taken ? 8u : 4u)
                << "BR cc " << cc << " state " << state;
            // The displacement counts from the end of the two-byte instruction: 0202h + 10h =
            // 0212h.
            EXPECT_EQ(pc, taken ? 0x0212 : 0x0202) << "BR cc " << cc << " state " << state;
            // BR must not change PS1, and the JMP that follows depends on the same flags.
            EXPECT_EQ(reg_file[PS1], ps1);

            // JMP cc, 0456h: 6 cycles either way
            EXPECT_EQ(run_one(0x0200, {static_cast<uint8_t>(0x90 + cc), 0x04, 0x56}), 6u);
            EXPECT_EQ(pc, taken ? 0x0456 : 0x0203) << "JMP cc " << cc << " state " << state;
        }
    }
}

struct RelativeCase {
    uint16_t at;
    uint8_t d;
    uint16_t target;
};

// The target is the instruction address plus 2 plus the signed displacement, cut to 16 bits: 0004h
// + 2 - 10h wraps down to FFF6h, and FFF0h + 2 + 20h wraps up to 0012h.
TEST_F(BranchesTest, RelativeTargetsWrapAtSixteenBits) {
    const RelativeCase cases[] = {
        {0x0100, 0xFE, 0x0100},  // BR T onto itself
        {0x0100, 0x80, 0x0082},
        {0x0100, 0x7F, 0x0181},
        {0x0004, 0xF0, 0xFFF6},
        {0xFFF0, 0x20, 0x0012},
    };
    for (const RelativeCase& t : cases) {
        run_one(t.at, {0xD8, t.d});
        EXPECT_EQ(pc, t.target) << std::hex << t.at << " + " << int(t.d);
    }
}

TEST_F(BranchesTest, DbnzCountsDownAndBranchesWhileNotZero) {
    // From 01h the count reaches zero, so the branch is not taken and costs 6 cycles.
    set_wreg(2, 0x01);
    EXPECT_EQ(run_one(0x0200, {0x72, 0xF0}), 6u);
    EXPECT_EQ(wreg(2), 0x00);
    EXPECT_EQ(pc, 0x0202);

    // r2 is now 00h. The decrement wraps to FFh, which is not zero, so the branch goes back to
    // 0202h - 10h = 01F2h.
    EXPECT_EQ(run_one(0x0200, {0x72, 0xF0}), 10u);
    EXPECT_EQ(wreg(2), 0xFF);
    EXPECT_EQ(pc, 0x01F2);
    // DBNZ tests the count without recording it: PS1 stays clear even though the first run reached
    // zero.
    EXPECT_EQ(reg_file[PS1], 0);
}

TEST_F(BranchesTest, DbnzLoopStartedAtZeroRuns256Times) {
    set_wreg(5, 0x00);
    load_code(0x0200, {0x75, 0xFE});  // DBNZ r5, itself
    unsigned steps = 0;
    // Displacement FEh makes the instruction branch to itself, so pc stays at 0200h until the
    // count ends. The first pass turns 00h into FFh and 255 more bring it to zero. The limit of
    // 1000 keeps a faulty DBNZ from hanging the test.
    while (pc == 0x0200 && steps < 1000) {
        cpu_step();
        ++steps;
    }
    EXPECT_EQ(steps, 256u);
    EXPECT_EQ(pc, 0x0202);
}

// high_at and low_at are where the two bytes of the return address land. The low byte is pushed
// first, so the high byte sits at the lower address.
struct CallCase {
    const char* what;
    bool mode16;
    uint8_t sph, spl;
    uint16_t high_at, low_at;
    uint8_t sph_after, spl_after;
    unsigned call_cycles, ret_cycles;
};

TEST_F(BranchesTest, CallAndRetInBothStackModes) {
    const CallCase cases[] = {
        {"8-bit stack", false, 0x33, 0x80, 0x007E, 0x007F, 0x33, 0x7E, 10, 8},
        {"16-bit stack across 0000h", true, 0x00, 0x01, 0xFFFF, 0x0000, 0xFF, 0xFF, 12, 10},
    };
    for (const CallCase& t : cases) {
        reg_file[SYS] = t.mode16 ? 0x40 : 0x00;
        // The 16-bit case starts at 0001h so that the two pushes straddle the wrap: the low byte
        // goes to 0000h and the high byte to FFFFh. In the 8-bit case SPH is 33h, a value the call
        // must leave alone.
        reg_file[SPH] = t.sph;
        reg_file[SPL] = t.spl;
        EXPECT_EQ(run_one(0x0100, {0x49, 0x20, 0x00}), t.call_cycles) << t.what;  // CALL 2000h
        EXPECT_EQ(pc, 0x2000) << t.what;
        EXPECT_EQ(peek(t.high_at), 0x01) << t.what;
        EXPECT_EQ(peek(t.low_at), 0x03) << t.what;
        EXPECT_EQ(reg_file[SPH], t.sph_after) << t.what;
        EXPECT_EQ(reg_file[SPL], t.spl_after) << t.what;

        // RET runs from 0400h, away from the call, so 0103h can come only from the stack. Both
        // pointer bytes must also return to their starting values.
        EXPECT_EQ(run_one(0x0400, {0xF8}), t.ret_cycles) << t.what;  // RET
        EXPECT_EQ(pc, 0x0103) << t.what;
        EXPECT_EQ(reg_file[SPH], t.sph) << t.what;
        EXPECT_EQ(reg_file[SPL], t.spl) << t.what;
    }
}

TEST_F(BranchesTest, CalsReachesThePageOfItsOpcode) {
    const uint8_t cycles[2] = {9, 12};
    for (int mode16 = 0; mode16 < 2; ++mode16) {
        reg_file[SYS] = mode16 ? 0x40 : 0x00;
        reg_file[SPH] = 0x02;
        reg_file[SPL] = 0x00;
        EXPECT_EQ(run_one(0x0300, {0xEA, 0x34}), cycles[mode16]);
        // The low opcode digit selects a page from 10h up: EAh with 34h gives 1A34h, and E0h gives
        // page 10h.
        EXPECT_EQ(pc, 0x1A34);
        // CALS is two bytes long, so it saves 0302h. Starting from SPL = 00h, the word is at 00FEh
        // with the 8-bit stack and at 01FEh with the 16-bit one.
        EXPECT_EQ(peek_word(mode16 ? 0x01FE : 0x00FE), 0x0302);
    }
    run_one(0x0300, {0xE5, 0x20});
    EXPECT_EQ(pc, 0x1520);
    run_one(0x0300, {0xE0, 0x00});
    EXPECT_EQ(pc, 0x1000);
}

TEST_F(BranchesTest, IretPopsFlagsThenReturnAddress) {
    const uint8_t cycles[2] = {10, 12};
    for (int mode16 = 0; mode16 < 2; ++mode16) {
        reg_file[SYS] = mode16 ? 0x40 : 0x00;
        reg_file[SPH] = 0x02;
        reg_file[SPL] = 0x40;
        const uint16_t sp = mode16 ? 0x0240 : 0x0040;
        // The frame is built by hand in the layout of an interrupt entry: the flag byte at the
        // stack pointer and the return address in the two bytes above it.
        poke(sp, C | S | I);
        poke_word(static_cast<uint16_t>(sp + 1), 0x0456);
        // The old flags share no bit with the popped ones, so merging them would show. Three pops
        // take SPL from 40h to 43h.
        reg_file[PS1] = Z | V;
        EXPECT_EQ(run_one(0x0300, {0xF9}), cycles[mode16]);
        EXPECT_EQ(pc, 0x0456);
        EXPECT_EQ(reg_file[PS1], C | S | I);
        EXPECT_EQ(reg_file[SPL], 0x43);
        EXPECT_EQ(reg_file[SPH], 0x02);
    }
}

TEST_F(BranchesTest, IretOfAClearFlagByteClearsEveryFlag) {
    reg_file[SPL] = 0x40;
    poke(0x0040, 0x00);
    poke_word(0x0041, 0x0500);
    // Starting from FFh shows that the popped byte replaces PS1 entirely.
    reg_file[PS1] = 0xFF;
    run_one(0x0300, {0xF9});
    EXPECT_EQ(reg_file[PS1], 0x00);
}

TEST_F(BranchesTest, IretAfterAnInterruptEntryRestoresTheIFlag) {
    reg_file[SPL] = 0x80;
    reg_file[PS1] = C | I;
    // The handler is a single IRET, so the next step undoes the interrupt entry.
    poke(NMI_HANDLER, 0xF9);
    run_one(0x0300, {0x59});  // illegal: enters source 15 with I cleared
    ASSERT_EQ(pc, NMI_HANDLER);
    EXPECT_FALSE(flag(I));
    cpu_step();
    EXPECT_EQ(pc, 0x0301);
    EXPECT_EQ(reg_file[PS1], C | I);
    EXPECT_EQ(reg_file[SPL], 0x80);
}

}  // namespace
