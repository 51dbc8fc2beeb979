// Interrupt sources, acceptance by level and priority, the scan order, entry with its
// stack frame, the non-maskable sources, IRET, and the timer periods that the timer
// registers program.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/interrupts.h"
#include "core/serial.h"
#include "cpu_harness.h"
#include "debugger/breakpoints.h"

namespace {

// Gives each source its own handler address, so pc alone tells which one was entered. pc starts at
// 0300h, outside the handlers, so finding it unchanged means that nothing was entered.
class Interrupts : public CpuTest {
protected:
    // Tests that loop over cases call this again after machine_fixture_reset to put the vectors
    // and pc back.
    void SetUp() override {
        CpuTest::SetUp();
        // Handler n at 2000h + 10h x n; the vectors sit in the ROM window of page 1.
        for (int n = 0; n < 16; ++n) poke_word(static_cast<uint16_t>(0x1000 + 2 * n), handler(n));
        pc = 0x0300;
    }
    static uint16_t handler(int n) { return static_cast<uint16_t>(0x2000 + 0x10 * n); }
};

// ---- The source table ----

TEST_F(Interrupts, SourceTableNamesBitsPrioritiesVectors) {
    const char* names[16] = {"DMA", "TIMER 0", "TYPE 2?", "EXTERNAL", "UART", "TYPE 5?",
                             "TYPE 6", "LCDC", "TYPE 8?", "TIMER 1", "TYPE 10?", "CLOCK",
                             "TYPE 12?", "PIO", "WATCHDOG", "NMI/ILLEGAL"};
    // A source is accepted only if its priority is above the level, so sources with priority 0
    // never pass. The last two have 0 as well but are entered without this check.
    const uint8_t priorities[16] = {8, 8, 0, 7, 6, 0, 0, 5, 0, 4, 0, 3, 0, 2, 0, 0};
    for (int n = 0; n < 16; ++n) {
        const InterruptSource& s = interrupt_sources[n];
        EXPECT_STREQ(s.name, names[n]);
        EXPECT_EQ(s.name[29], '\0');
        EXPECT_EQ(s.priority, priorities[n]) << n;
        EXPECT_EQ(s.vector, 0x1000 + 2 * n);
        if (n < 8) {
            EXPECT_EQ(s.request_reg, IR0);
            // Request bits run down from bit 7: source 7 is 80h >> 7 = 01h in IR0, and source 13
            // is 80h >> 5 = 04h in IR1.
            EXPECT_EQ(s.request_bit, 0x80 >> n);
        } else if (n < 14) {
            EXPECT_EQ(s.request_reg, IR1);
            EXPECT_EQ(s.request_bit, 0x80 >> (n - 8));
        } else {
            // WATCHDOG and NMI/ILLEGAL have no request bit, because raising them enters the
            // handler directly.
            EXPECT_EQ(s.request_bit, 0);
        }
    }
}

// ---- Acceptance ----

struct AcceptCase {
    const char* name;
    // Enable and request registers for both groups, followed by PS0, whose low three bits are the
    // level: F7h acts like 07h.
    uint8_t ie0, ir0, ie1, ir1, ps0;
    int entered;  // source entered, -1 for none
};

TEST_F(Interrupts, ServiceAcceptsByLevelPriorityAndScanOrder) {
    // Entry needs the enable bit, the request bit and a priority strictly above the level. Among
    // acceptable sources the highest source number wins, not the highest priority: TIMER 1 (9,
    // priority 4) goes before LCDC (7, priority 5). A source blocked by the level does not hold up
    // the others, so at level 2 LCDC is entered while PIO waits.
    const AcceptCase cases[] = {
        {"LCDC below level 5", 0x01, 0x01, 0, 0, 0x05, -1},
        {"UART above level 5", 0x08, 0x08, 0, 0, 0x05, 4},
        {"LCDC at level 4", 0x01, 0x01, 0, 0, 0x04, 7},
        {"DMA at level 7", 0x80, 0x80, 0, 0, 0x07, 0},
        {"TIMER 0 at level 7", 0x40, 0x40, 0, 0, 0xF7, 1},
        {"EXTERNAL at level 7", 0x10, 0x10, 0, 0, 0x07, -1},
        {"request not enabled", 0x00, 0x01, 0, 0, 0x00, -1},
        {"enabled not requested", 0x01, 0x00, 0, 0, 0x00, -1},
        {"priority 0 never", 0x26, 0x26, 0xA8, 0xA8, 0x00, -1},
        {"TIMER 1 before LCDC", 0x01, 0x01, 0x40, 0x40, 0x00, 9},
        {"PIO before CLOCK", 0, 0, 0x14, 0x14, 0x00, 13},
        {"PIO at level 2", 0, 0, 0x04, 0x04, 0x02, -1},
        {"LCDC at level 2 while PIO waits", 0x01, 0x01, 0x04, 0x04, 0x02, 7},
        {"CLOCK before DMA", 0x80, 0x80, 0x10, 0x10, 0x00, 11},
        {"UART before TIMER 0", 0x48, 0x48, 0, 0, 0x00, 4},
        {"UART before EXTERNAL", 0x18, 0x18, 0, 0, 0x00, 4},
        {"EXTERNAL before TIMER 0", 0x50, 0x50, 0, 0, 0x00, 3},
    };
    for (const AcceptCase& c : cases) {
        machine_fixture_reset();
        SetUp();
        reg_file[IE0] = c.ie0;
        reg_file[IR0] = c.ir0;
        reg_file[IE1] = c.ie1;
        reg_file[IR1] = c.ir1;
        reg_file[PS0] = c.ps0;
        ps1_reg() = FLAG_I;
        service_interrupts();
        if (c.entered < 0) {
            EXPECT_EQ(pc, 0x0300) << c.name;
            EXPECT_EQ(reg_file[IR0], c.ir0) << c.name;
            EXPECT_EQ(reg_file[IR1], c.ir1) << c.name;
            EXPECT_TRUE(flag(FLAG_I)) << c.name;
            continue;
        }
        const InterruptSource& s = interrupt_sources[c.entered];
        EXPECT_EQ(pc, handler(c.entered)) << c.name;
        EXPECT_FALSE(flag(FLAG_I)) << c.name;
        EXPECT_EQ(reg_file[s.request_reg] & s.request_bit, 0) << c.name << ": request taken";
        // Only the bit of the entered source may disappear, and only from its own register. With
        // LCDC entered while PIO waits, IR0 goes from 01h to 00h and IR1 stays 04h.
        const uint8_t others0 = c.ir0 & static_cast<uint8_t>(s.request_reg == IR0 ? ~s.request_bit : 0xFF);
        const uint8_t others1 = c.ir1 & static_cast<uint8_t>(s.request_reg == IR1 ? ~s.request_bit : 0xFF);
        EXPECT_EQ(reg_file[IR0], others0) << c.name << ": the rest stay pending";
        EXPECT_EQ(reg_file[IR1], others1) << c.name;
        EXPECT_EQ(reg_file[PS0], c.ps0) << c.name << ": the level is not changed";
    }
}

TEST_F(Interrupts, EntryFrameInEightBitStackMode) {
    // The stack pointer is decremented before each push, so starting from 00h it wraps to FFh: PC
    // low at FFh, PC high at FEh and PS1 at FDh. SPH holds a marker value that must survive, since
    // this mode does not use it.
    reg_file[SPL] = 0x00;
    reg_file[SPH] = 0x99;
    reg_file[IE0] = reg_file[IR0] = 0x01;
    ps1_reg() = FLAG_I | FLAG_C | FLAG_Z;
    pc = 0x1234;
    service_interrupts();
    EXPECT_EQ(peek(0x00FE), 0x12);
    EXPECT_EQ(peek(0x00FF), 0x34);
    EXPECT_EQ(peek(0x00FD), FLAG_I | FLAG_C | FLAG_Z) << "PS1 pushed with I still set";
    EXPECT_EQ(reg_file[SPL], 0xFD);
    EXPECT_EQ(reg_file[SPH], 0x99);
    EXPECT_EQ(ps1_reg(), FLAG_C | FLAG_Z);
    EXPECT_EQ(pc, handler(7));
}

TEST_F(Interrupts, EntryFrameInSixteenBitStackMode) {
    // Bit 6 of SYS selects the 16-bit stack. From E100h the first push borrows from SPH and lands
    // at E0FFh, and the frame ends at E0FDh.
    reg_file[SYS] = 0x40;
    reg_file[SPH] = 0xE1;
    reg_file[SPL] = 0x00;
    reg_file[IE1] = reg_file[IR1] = 0x40;
    ps1_reg() = FLAG_I;
    pc = 0xABCD;
    service_interrupts();
    EXPECT_EQ(peek(0xE0FD), FLAG_I);
    EXPECT_EQ(peek_word(0xE0FE), 0xABCD);
    EXPECT_EQ(reg_file[SPH], 0xE0);
    EXPECT_EQ(reg_file[SPL], 0xFD);
    EXPECT_EQ(pc, handler(9));
}

TEST_F(Interrupts, VectorIsBigEndian) {
    // The vector of LCDC, source 7, is at 1000h + 2 * 7 = 100Eh, high byte first.
    poke(0x100E, 0x4A);
    poke(0x100F, 0x10);
    reg_file[IE0] = reg_file[IR0] = 0x01;
    ps1_reg() = FLAG_I;
    service_interrupts();
    EXPECT_EQ(pc, 0x4A10);
}

// ---- Interrupts disabled: HALT ends, nothing is entered ----

TEST_F(Interrupts, EnabledRequestEndsHaltWithInterruptsDisabled) {
    reg_file[IE0] = 0x01;
    run_one(0x0300, {0xF1});  // HALT
    ASSERT_EQ(halt_state, 1);
    reg_file[IR0] |= 0x01;  // the frame end's LCDC request
    service_interrupts();
    EXPECT_EQ(halt_state, 0);
    EXPECT_EQ(pc, 0x0301);
    EXPECT_EQ(reg_file[IR0] & 0x01, 0x01);
    EXPECT_EQ(reg_file[SPL], 0x00) << "nothing pushed";
}

TEST_F(Interrupts, UnacceptableRequestKeepsTheHalt) {
    reg_file[IE0] = 0x01;
    // LCDC has priority 5, which is not above level 5. Being enabled and requested is not enough
    // to end a halt; the level counts as well.
    reg_file[PS0] = 0x05;
    run_one(0x0300, {0xF0});  // STOP
    reg_file[IR0] |= 0x01;
    service_interrupts();
    EXPECT_EQ(halt_state, 2);
}

TEST_F(Interrupts, LaterAcceptableSourcesStillEndTheHalt) {
    // TIMER 1 is entered; LCDC, acceptable too, stays pending.
    reg_file[IE0] = reg_file[IR0] = 0x01;
    reg_file[IE1] = reg_file[IR1] = 0x40;
    ps1_reg() = FLAG_I;
    run_one(0x0300, {0xF1});
    service_interrupts();
    EXPECT_EQ(halt_state, 0);
    EXPECT_EQ(pc, handler(9));
    EXPECT_EQ(reg_file[IR0], 0x01);
}

// ---- The routines of the loop and the DMA ----

TEST_F(Interrupts, TimerRoutinesTestTheirOwnSourceAndLevel) {
    reg_file[IE0] = reg_file[IR0] = 0x41;  // TIMER 0 and LCDC
    reg_file[IE1] = reg_file[IR1] = 0x40;  // TIMER 1
    // Level 4 holds back TIMER 1, whose priority is 4, but not TIMER 0 with 8. LCDC with 5 would
    // pass too, yet must stay pending because each routine looks only at its own source.
    reg_file[PS0] = 0x04;
    ps1_reg() = FLAG_I;
    timer1_interrupt();
    EXPECT_EQ(pc, 0x0300) << "TIMER 1 has priority 4";
    timer0_interrupt();
    EXPECT_EQ(pc, handler(1));
    EXPECT_EQ(reg_file[IR0], 0x01) << "only TIMER 0 taken";

    // The entry into TIMER 0 cleared I; without setting it again, TIMER 1 could not be entered.
    ps1_reg() = FLAG_I;
    reg_file[PS0] = 0x03;
    timer1_interrupt();
    EXPECT_EQ(pc, handler(9));
    EXPECT_EQ(reg_file[IR1], 0x00);
}

TEST_F(Interrupts, DmaInterruptRequestsThenTests) {
    // DMA has priority 8 and so passes even the highest level. The first call only leaves the
    // request, as IE0 does not enable it yet; the second finds it enabled, enters and clears the
    // request.
    reg_file[PS0] = 0x07;
    ps1_reg() = FLAG_I;
    dma_interrupt();
    EXPECT_EQ(reg_file[IR0], 0x80);
    EXPECT_EQ(pc, 0x0300);
    reg_file[IE0] = 0x80;
    dma_interrupt();
    EXPECT_EQ(pc, handler(0));
    EXPECT_EQ(reg_file[IR0], 0x00);
}

TEST_F(Interrupts, RaiseSetsTheRequestAndServices) {
    // PIO is source 13, with bit 04h in IR1.
    reg_file[IE1] = 0x04;
    ps1_reg() = FLAG_I;
    raise_interrupt(13);
    EXPECT_EQ(pc, handler(13));
    EXPECT_EQ(reg_file[IR1], 0x00);
    raise_interrupt(3);  // I is clear now: only the request remains
    EXPECT_EQ(reg_file[IR0], 0x10);
}

// ---- Non-maskable sources ----

TEST_F(Interrupts, NonMaskableEntryIgnoresIAndLevel) {
    for (int n : {14, 15}) {
        machine_fixture_reset();
        SetUp();
        reg_file[PS0] = 0x07;
        ps1_reg() = 0x00;
        halt_state = 1;
        pc = 0x0301;
        raise_interrupt(static_cast<uint8_t>(n));
        EXPECT_EQ(pc, handler(n)) << n;
        EXPECT_EQ(peek_word(0x00FE), 0x0301);
        EXPECT_EQ(peek(0x00FD), 0x00);
        EXPECT_EQ(halt_state, 1) << "the halt is not touched";
        EXPECT_EQ(reg_file[IR0], 0);
        EXPECT_EQ(reg_file[IR1], 0);
    }
}

TEST_F(Interrupts, IllegalInstructionMessageNamesTheOpcodeAddress) {
    // Switches on the message box and the debugger break that go with an illegal opcode. The text
    // gives 0300h, where the opcode is, although pc is already at the handler by then.
    mbox_illegalinst = true;
    run_one(0x0300, {0x59});
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].text, "Illegal instruction at: 0300h (000300h)");
    EXPECT_EQ(fake.boxes[0].caption, "Debug MBOX");
    EXPECT_TRUE(break_flag);
    EXPECT_EQ(pc, handler(15));
    EXPECT_FALSE(flag(FLAG_I));
}

TEST_F(Interrupts, NoMessageWithThePreferenceOff) {
    // Without the preference, the illegal opcode produces neither a box nor a break.
    run_one(0x0300, {0x59});
    EXPECT_TRUE(fake.boxes.empty());
    EXPECT_FALSE(break_flag);
}

// ---- IRET closes the frame that the entry opened ----

TEST_F(Interrupts, IretRestoresPcAndFlags) {
    // Runs the round trip in both stack modes, because entry and IRET must agree on the frame
    // layout in each.
    for (bool sixteen : {false, true}) {
        machine_fixture_reset();
        SetUp();
        if (sixteen) {
            reg_file[SYS] = 0x40;
            reg_file[SPH] = 0xE2;
        }
        reg_file[SPL] = 0x00;
        reg_file[IE0] = reg_file[IR0] = 0x01;
        ps1_reg() = FLAG_I | FLAG_S | FLAG_BF;
        pc = 0x0456;
        service_interrupts();
        ASSERT_EQ(pc, handler(7));
        // The opcode goes to the handler address, where the entry has left pc, so the next step
        // executes it.
        poke(handler(7), 0xF9);  // IRET
        const uint16_t before = cycle_counter;
        cpu_step();
        EXPECT_EQ(pc, 0x0456) << sixteen;
        EXPECT_EQ(ps1_reg(), FLAG_I | FLAG_S | FLAG_BF) << sixteen;
        // Popping three bytes from FDh wraps back to 00h.
        EXPECT_EQ(reg_file[SPL], 0x00) << sixteen;
        // IRET takes two cycles more with the 16-bit stack.
        EXPECT_EQ(cycle_counter - before, sixteen ? 12 : 10);
    }
}

// ---- Timer programming through the register writes ----

struct TimerCase {
    uint8_t control, data;
    // The value expected in both the reload and the counter once the timer is started.
    int32_t period;
};

TEST_F(Interrupts, TimerZeroPeriods) {
    // The period is data * prescale * 30. The low three control bits select a prescale of 1 for 0,
    // then 512 for 1, doubling up to 32768 for 7: control 81h with data 2 gives 2 * 512 * 30 =
    // 30720. Data 0 gives a period of 1, and bits 3 to 6 have no effect, as F8h shows.
    const TimerCase cases[] = {
        {0x80, 0, 1}, {0x80, 1, 30}, {0x81, 2, 30720}, {0x82, 1, 30720},
        {0x83, 1, 61440}, {0x87, 255, 255 * 32768 * 30}, {0xF8, 3, 90},
    };
    for (const TimerCase& c : cases) {
        write_reg(TM0D, c.data);
        write_reg(TM0C, c.control);
        EXPECT_TRUE(tm0_running);
        EXPECT_EQ(tm0_reload, c.period) << std::hex << unsigned(c.control) << " " << unsigned(c.data);
        EXPECT_EQ(tm0_counter, c.period);
    }
}

TEST_F(Interrupts, TimerOnePeriods) {
    // The same prescales as timer 0, but with a factor of 2 in place of 30: control 84h with data
    // 3 gives 3 * 4096 * 2 = 24576.
    const TimerCase cases[] = {
        {0x80, 0, 1}, {0x80, 7, 14}, {0x81, 1, 1024}, {0x84, 3, 3 * 4096 * 2},
        {0x87, 255, 16711680},
    };
    for (const TimerCase& c : cases) {
        write_reg(TM1D, c.data);
        write_reg(TM1C, c.control);
        EXPECT_TRUE(tm1_running);
        EXPECT_EQ(tm1_reload, c.period);
        EXPECT_EQ(tm1_counter, c.period);
    }
}

TEST_F(Interrupts, EveryWriteWhileRunningRestartsTheCount) {
    write_reg(TM1C, 0x80);
    write_reg(TM1D, 10);
    EXPECT_EQ(tm1_counter, 20);
    tm1_counter = 3;
    // Writing the same value again still reloads the counter with 10 * 2 = 20, so a program that
    // keeps writing the register keeps postponing the timer.
    write_reg(TM1D, 10);
    EXPECT_EQ(tm1_counter, 20);
}

TEST_F(Interrupts, StoppingKeepsTheCounter) {
    write_reg(TM0C, 0x80);
    write_reg(TM0D, 5);
    tm0_counter = 77;
    // Bit 7 is clear, so the timer stops: the reload becomes -1 but the counter keeps its value.
    write_reg(TM0C, 0x05);
    EXPECT_FALSE(tm0_running);
    EXPECT_EQ(tm0_reload, -1);
    EXPECT_EQ(tm0_counter, 77);
    write_reg(TM0D, 9);  // a data write while stopped does not start it
    EXPECT_FALSE(tm0_running);
    EXPECT_EQ(tm0_counter, 77);
}

TEST_F(Interrupts, ClockTimer) {
    // Bit 7 runs the clock and bit 6 selects a period of 3600 instead of 60. With bit 7 clear, the
    // counter goes to -1 along with the reload, unlike timer 0, which keeps its count.
    write_reg(CLKT, 0xC0);
    EXPECT_EQ(clock_step, 1);
    EXPECT_EQ(clock_reload, 3600);
    EXPECT_EQ(clock_counter, 3600);
    write_reg(CLKT, 0x80);
    EXPECT_EQ(clock_reload, 60);
    EXPECT_EQ(clock_counter, 60);
    write_reg(CLKT, 0x40);
    EXPECT_EQ(clock_step, 0);
    EXPECT_EQ(clock_reload, -1);
    EXPECT_EQ(clock_counter, -1);
}

TEST_F(Interrupts, TimerZeroReopensAnOpenLink) {
    link_port = 2;
    serial_open(2);
    ASSERT_TRUE(link_open);
    // Taken after the link was opened, so only calls caused by the timer writes are counted.
    const int opens = fake.count("serial_open"), closes = fake.count("serial_close");
    write_reg(TM0D, 15);
    write_reg(TM0C, 0x80);
    EXPECT_EQ(fake.count("serial_open"), opens + 1) << "only the write that leaves timer 0 running";
    // A lower bound, so closing more than once during the reopening is accepted.
    EXPECT_GE(fake.count("serial_close"), closes + 1);
    EXPECT_TRUE(link_open);
    EXPECT_EQ(fake.serial_settings.baud, 9600u);
}

TEST_F(Interrupts, StoppedTimerZeroLeavesTheLinkAlone) {
    link_port = 1;
    serial_open(1);
    const int opens = fake.count("serial_open");
    write_reg(TM0D, 15);
    // With bit 7 clear the timer stays stopped, so neither the data write nor this one reopens the
    // link.
    write_reg(TM0C, 0x00);
    EXPECT_EQ(fake.count("serial_open"), opens);
    write_reg(TM1C, 0x80);
    EXPECT_EQ(fake.count("serial_open"), opens) << "timer 1 has nothing to do with the link";
}

}  // namespace
