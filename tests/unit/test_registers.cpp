/*
 * Checks what read_reg and write_reg do beyond storing a byte, by looking at internal RAM, the key
 * matrix, the timers, the LCD size and the serial link after each access. Tests put values
 * straight into reg_file, key_matrix or the input latches when they need a starting state without
 * the effects of a register write. The breakpoint fixture turns one access into a yes or no
 * through break_flag, and the trace fixture compares the whole text of a log file. Both build on a
 * base fixture that puts shared globals back after each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/interrupts.h"
#include "core/machine.h"
#include "core/registers.h"
#include "core/serial.h"
#include "debugger/breakpoints.h"
#include "debugger/format.h"
#include "debugger/trace.h"
#include "machine_fixture.h"
#include "video/dma.h"
#include "video/lcd.h"

namespace {

class RegistersTest : public MachineTest {
protected:
    // link_port and hex_display are set by single tests below, and link_open changes when a UARTC
    // write opens the port. They are globals, so they are put back here and not at the end of a
    // test, where a failed assertion could skip it.
    void TearDown() override {
        link_port = 0;
        link_open = false;
        hex_display = true;
    }
};

TEST_F(RegistersTest, WorkingRegistersLiveInTheWindowPs0Selects) {
    write_reg(PS0, 0x20);
    write_reg(3, 0x55);
    EXPECT_EQ(INTERNAL_RAM[0x23], 0x55);
    EXPECT_EQ(read_reg(3), 0x55);
    write_reg(PS0, 0x28);
    // With PS0 at 28h, R3 is the byte at 28h + 3 = 2Bh. The 55h written through the old window
    // stays at 23h.
    INTERNAL_RAM[0x2B] = 0x66;
    EXPECT_EQ(read_reg(3), 0x66);
    EXPECT_EQ(reg_file[3], 0x55);  // the register file keeps only a copy of the last write
    write_reg(PS0, 0x2F);          // the low 3 bits of PS0 are the interrupt level, not the window
    // 2Fh without its low 3 bits is 28h, so R3 is still the byte at 2Bh.
    EXPECT_EQ(read_reg(3), 0x66);
}

TEST_F(RegistersTest, WorkingRegisterWindowWrapsWithinTheFirst256Bytes) {
    write_reg(PS0, 0xF8);
    // F8h + 15 is 107h, which must wrap to 07h. The byte at 107h is checked as well, because a
    // missing wrap would write there.
    write_reg(15, 0x77);
    EXPECT_EQ(INTERNAL_RAM[0x07], 0x77);
    EXPECT_EQ(INTERNAL_RAM[0x107], 0x00);
    // F8h + 7 is FFh, the last address that needs no wrap.
    write_reg(7, 0x78);
    EXPECT_EQ(INTERNAL_RAM[0xFF], 0x78);
    EXPECT_EQ(read_reg(15), 0x77);
}

// Port reads: the scan selects key_matrix words by clear bits of P1 bits 2-7, P2 and P3 bit 4.
struct PortCase {
    const char* name;
    uint8_t p1, p2, p3;
    int pressed_word;    // key_matrix word with a key down, -1 for none
    uint16_t pressed;    // its value
    uint8_t reg;         // port read
    uint8_t expected;
};

// A select bit of 0 picks a word: P1 bits 2-7 pick words 0-5, P2 bits 0-7 pick words 6-13 and P3
// bit 4 picks word 14. A pressed key is a 0 bit in its word, with the low byte read at P0 and the
// high byte at P1, so FBFFh in word 6 reads as FBh at P1.
const PortCase port_cases[] = {
    {"nothing selected", 0xFF, 0xFF, 0x10, 6, 0xFFFE, P0, 0xFF},
    {"column 6 by P2 bit 0", 0xFF, 0xFE, 0x10, 6, 0xFFFE, P0, 0xFE},
    {"column 6 high byte", 0xFF, 0xFE, 0x10, 6, 0xFBFF, P1, 0xFB},
    {"word 0 by P1 bit 2", 0xFB, 0xFF, 0x10, 0, 0xFF7F, P0, 0x7F},
    {"word 5 by P1 bit 7", 0x7F, 0xFF, 0x10, 5, 0xFFF7, P0, 0xF7},
    {"word 13 by P2 bit 7", 0xFF, 0x7F, 0x10, 13, 0xFFEF, P0, 0xEF},
    {"word 14 by P3 bit 4 clear", 0xFF, 0xFF, 0x00, 14, 0xFFFD, P0, 0xFD},
    {"unselected word is ignored", 0xFF, 0xFE, 0x10, 7, 0x0000, P0, 0xFF},
};

TEST_F(RegistersTest, PortReadsScanTheKeyMatrix) {
    for (const PortCase& c : port_cases) {
        SCOPED_TRACE(c.name);
        // All cases run inside one test, so the fixture's own reset comes only before the first.
        // Each case needs a reset of its own to start from the same state.
        machine_fixture_reset();
        write_reg(P1, c.p1);
        write_reg(P2, c.p2);
        write_reg(P3, c.p3);
        if (c.pressed_word >= 0) key_matrix[c.pressed_word] = c.pressed;
        EXPECT_EQ(read_reg(c.reg), c.expected);
    }
}

// P2 = FEh selects word 6 and P3 = 00h selects word 14. FEh AND FDh is FCh, so both pressed keys
// show as 0 bits.
TEST_F(RegistersTest, SeveralSelectedWordsAreAndedTogether) {
    write_reg(P1, 0xFF);
    write_reg(P2, 0xFE);
    write_reg(P3, 0x00);
    key_matrix[6] = 0xFFFE;
    key_matrix[14] = 0xFFFD;
    EXPECT_EQ(read_reg(P0), 0xFC);
}

TEST_F(RegistersTest, P1HighBitsComeFromTheInputLatch) {
    port_input_latch[1] = 0x03;  // bits 7-2 pressed; bits 1-0 of the latch never count
    write_reg(P1, 0xFF);
    EXPECT_EQ(read_reg(P1), 0x03);
}

TEST_F(RegistersTest, P2ReadsItsLatch) {
    port_input_latch[2] = 0x5A;
    EXPECT_EQ(read_reg(P2), 0x5A);
}

// Each two bits of the direction register control two port bits, and the upper one of the two
// makes them outputs: 02h and 03h both give FCh, while 01h leaves FFh. AAh has all four upper bits
// set, so the whole port reads back the 00h written to it.
TEST_F(RegistersTest, OutputBitPairsComeFromThePortRegister) {
    struct Case {
        uint8_t direction;
        uint8_t expected;
    };
    // Port register 00h, all inputs high: each output pair reads back as 0.
    const Case cases[] = {
        {0x00, 0xFF}, {0x01, 0xFF}, {0x02, 0xFC}, {0x03, 0xFC}, {0x08, 0xF3},
        {0x20, 0xCF}, {0x80, 0x3F}, {0xAA, 0x00}, {0x55, 0xFF},
    };
    // These values select no key matrix word, so the input bits of P0 read as 1 and differ from
    // the output bits, which read as 0.
    write_reg(P1, 0xFF);
    write_reg(P2, 0xFF);
    write_reg(P3, 0x10);
    for (const Case& c : cases) {
        write_reg(P0C, c.direction);
        write_reg(P0, 0x00);
        EXPECT_EQ(read_reg(P0), c.expected) << std::hex << int(c.direction);
    }
    // The levels are swapped for P2: the latch gives 0 and the port register 1. Only bits 1-0 are
    // outputs, so the result is 03h.
    port_input_latch[2] = 0x00;
    write_reg(P2C, 0x02);
    write_reg(P2, 0xFF);
    EXPECT_EQ(read_reg(P2), 0x03);
}

TEST_F(RegistersTest, P3ReadsBackItsRegister) {
    // A latch of 00h with every pair set to input would read as 00h if P3 worked like P2, so 5Ah
    // can only come from the register.
    port_input_latch[3] = 0x00;
    write_reg(P3C, 0x00);
    write_reg(P3, 0x5A);
    EXPECT_EQ(read_reg(P3), 0x5A);
}

TEST_F(RegistersTest, UartStatusAndReceiveReadSideEffects) {
    reg_file[UARTS] = 0x1F;
    EXPECT_EQ(read_reg(UARTS), 0x1F);  // the value as it was
    EXPECT_EQ(reg_file[UARTS], 0x03);  // bits 2-4 cleared afterwards
    reg_file[UARTR] = 0x99;
    EXPECT_EQ(read_reg(UARTR), 0x99);
    EXPECT_EQ(reg_file[UARTS], 0x02);  // receive data taken
}

TEST_F(RegistersTest, UartStatusAndReceiveAreReadOnly) {
    reg_file[UARTS] = 0x42;
    reg_file[UARTR] = 0x10;
    write_reg(UARTS, 0xFF);
    write_reg(UARTR, 0xFF);
    EXPECT_EQ(reg_file[UARTS], 0x42);
    EXPECT_EQ(reg_file[UARTR], 0x10);
}

// 42h has bits 6 and 1 set, and bit 1 is the one the write clears, leaving 40h. UARTC is set
// directly in reg_file, since write_reg would also act on the serial port.
TEST_F(RegistersTest, TransmitClearsReadyOnlyWhileTransmitIsEnabled) {
    reg_file[UARTS] = 0x42;
    write_reg(UARTT, 0x31);
    EXPECT_EQ(reg_file[UARTS], 0x42);
    reg_file[UARTC] = 0x10;
    write_reg(UARTT, 0x32);
    EXPECT_EQ(reg_file[UARTS], 0x40);
    EXPECT_EQ(reg_file[UARTT], 0x32);
    EXPECT_EQ(fake.count("serial_write"), 0);  // no link selected
}

TEST_F(RegistersTest, UartControlWriteReopensTheSelectedPort) {
    link_port = 2;
    write_reg(UARTC, 0x18);
    EXPECT_TRUE(link_open);
    EXPECT_EQ(fake.serial_port, 2);
    // An open port is closed before it is opened again, which makes one close and two opens in
    // total. 19h adds only bit 0 to 18h, and that bit asks for two stop bits.
    write_reg(UARTC, 0x19);
    EXPECT_EQ(fake.count("serial_close"), 1);
    EXPECT_EQ(fake.count("serial_open"), 2);
    EXPECT_TRUE(fake.serial_settings.two_stop_bits);
}

// LCH bit 5 chooses the height, and LCV bits 5-4 the width. The call counts matter as much as the
// sizes, because a write that leaves these bits alone must not resize the window.
TEST_F(RegistersTest, LcdGeometryResizesOnlyWhenItsBitsChange) {
    write_reg(LCH, 0x20);
    EXPECT_EQ(lcd_height, 200);
    EXPECT_EQ(fake.count("size_main_window"), 1);
    write_reg(LCH, 0x3F);  // bit 5 unchanged
    EXPECT_EQ(fake.count("size_main_window"), 1);
    write_reg(LCV, 0x10);
    EXPECT_EQ(lcd_width, 160);
    EXPECT_EQ(fake.count("size_main_window"), 2);
    write_reg(LCV, 0x1F);  // bits 5-4 unchanged
    EXPECT_EQ(fake.count("size_main_window"), 2);
    write_reg(LCV, 0x20);
    EXPECT_EQ(lcd_width, 200);
    EXPECT_EQ(fake.count("size_main_window"), 3);
}

TEST_F(RegistersTest, DmaPaletteIsSplitIntoFields) {
    // E4h is 11 10 01 00 in binary, and the lowest two bits are entry 0. Four different fields
    // would reveal a swapped order.
    write_reg(DMPL, 0xE4);
    EXPECT_EQ(dma_palette[0], 0);
    EXPECT_EQ(dma_palette[1], 1);
    EXPECT_EQ(dma_palette[2], 2);
    EXPECT_EQ(dma_palette[3], 3);
}

TEST_F(RegistersTest, TimerRegistersProgramTheTimers) {
    // A data value of 0 must give a reload of 1, not 0.
    write_reg(TM0D, 0);
    write_reg(TM0C, 0x80);
    EXPECT_TRUE(tm0_running);
    EXPECT_EQ(tm0_reload, 1);
    write_reg(TM0D, 2);
    write_reg(TM0C, 0x81);
    EXPECT_EQ(tm0_reload, 30720);
    EXPECT_EQ(tm0_counter, 30720);
    write_reg(TM1D, 255);
    write_reg(TM1C, 0x87);
    EXPECT_EQ(tm1_reload, 16711680);
    // 07h differs from 87h only in bit 7, the bit that keeps the timer running.
    write_reg(TM1C, 0x07);
    EXPECT_FALSE(tm1_running);
    // C0h and 80h differ only in bit 6, which switches the clock between 3600 and 60.
    write_reg(CLKT, 0xC0);
    EXPECT_EQ(clock_reload, 3600);
    write_reg(CLKT, 0x80);
    EXPECT_EQ(clock_counter, 60);
}

TEST_F(RegistersTest, PlainRegistersStoreTheirValue) {
    const uint8_t plain[] = {IE0, IR1, SYS, SPH, PS1, 0x29, 0x2F, LCC, DMC, 0x3E, SGC, WDT, 0x7F};
    for (uint8_t r : plain) {
        write_reg(r, 0xA7);
        EXPECT_EQ(read_reg(r), 0xA7) << std::hex << int(r);
    }
}

// Register breakpoints for 10h-7Fh; R0-R15 test as memory at their internal RAM address.
class RegisterBreakpointTest : public RegistersTest {
protected:
    // Clears the flag first, so the answer belongs to this access alone. The parameter is a plain
    // function pointer, so the lambdas passed in cannot capture anything and must use globals or
    // constants.
    bool fires(void (*access)()) {
        break_flag = false;
        access();
        return break_flag;
    }
};

TEST_F(RegisterBreakpointTest, WorkingRegistersTestAsInternalRamAccesses) {
    write_reg(PS0, 0x20);
    add_breakpoint(0x23, BP_WRITE_MEM, BP_ANY_VALUE, false);
    // These two register breakpoints on R3 must have no effect: the read of R3 below does not
    // fire, although it matches the second one.
    add_breakpoint(0x03, BP_WRITE_REG, BP_ANY_VALUE, false);
    add_breakpoint(0x03, BP_READ_REG, BP_ANY_VALUE, false);
    EXPECT_TRUE(fires([] { write_reg(3, 1); }));
    EXPECT_FALSE(fires([] { write_reg(4, 1); }));
    EXPECT_FALSE(fires([] { read_reg(3); }));
    add_breakpoint(0x24, BP_READ_MEM, 0x77, false);
    INTERNAL_RAM[0x24] = 0x77;
    EXPECT_TRUE(fires([] { read_reg(4); }));
    INTERNAL_RAM[0x24] = 0x78;
    EXPECT_FALSE(fires([] { read_reg(4); }));
}

TEST_F(RegisterBreakpointTest, IoRegistersTestReadsAndWrites) {
    add_breakpoint(UARTT, BP_WRITE_REG, BP_ANY_VALUE, false);
    add_breakpoint(IE0, BP_READ_REG, 0x12, false);
    add_breakpoint(UARTS, BP_READ_REG, BP_ANY_VALUE, false);
    add_breakpoint(UARTR, BP_READ_REG, BP_ANY_VALUE, false);
    add_breakpoint(UARTS, BP_WRITE_REG, BP_ANY_VALUE, false);
    EXPECT_TRUE(fires([] { write_reg(UARTT, 0x41); }));
    EXPECT_TRUE(fires([] { write_reg(UARTS, 0x41); }));  // tested although the write is ignored
    // The breakpoint on IE0 is for reads, so the write does not fire, but it leaves the 12h that
    // the next read has to match.
    EXPECT_FALSE(fires([] { write_reg(IE0, 0x12); }));
    EXPECT_TRUE(fires([] { read_reg(IE0); }));
    write_reg(IE0, 0x13);
    EXPECT_FALSE(fires([] { read_reg(IE0); }));
    EXPECT_FALSE(fires([] { read_reg(UARTS); }));  // status reads are never tested
    EXPECT_TRUE(fires([] { read_reg(UARTR); }));
}

TEST_F(RegisterBreakpointTest, PortReadsTestTheValueTheCpuSees) {
    write_reg(P1, 0xFF);
    write_reg(P2, 0xFE);
    write_reg(P3, 0x10);
    key_matrix[6] = 0xFFFE;
    // FEh is the value worked out from the key matrix. Releasing the key changes it to FFh without
    // any register write, and the breakpoint stops matching.
    add_breakpoint(P0, BP_READ_REG, 0xFE, false);
    EXPECT_TRUE(fires([] { read_reg(P0); }));
    key_matrix[6] = 0xFFFF;
    EXPECT_FALSE(fires([] { read_reg(P0); }));
}

// UART trace lines, in both number formats.
class UartTraceTest : public RegistersTest {
protected:
    std::string path = ::testing::TempDir() + "zentrix_uart_trace.log";

    // The base class resets the machine first. Where the log file cannot be opened the test is
    // skipped, not failed.
    void SetUp() override {
        RegistersTest::SetUp();
        if (!open_trace(path.c_str())) GTEST_SKIP() << "trace log not available";
        trace_options = TRACE_UART;
    }
    // Closes the trace before reading the file, so that buffered lines are in it. Call it last in
    // a test, as later events have no open log to go to.
    std::string log() {
        close_trace();
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(UartTraceTest, EveryUartEventWritesItsLine) {
    // 1Ch is just bits 2-4, so the status read logs 1Ch and leaves the 00h checked below.
    reg_file[UARTS] = 0x1C;
    reg_file[UARTR] = 0x41;
    read_reg(UARTS);
    read_reg(UARTR);
    write_reg(UARTT, 0x0A);
    write_reg(UARTC, 0x18);
    EXPECT_EQ(reg_file[UARTS], 0x00);
    EXPECT_EQ(log(), "Read 1Ch from UARTS\nRead 41h from UARTR\nUARTT=0Ah\nUARTC=18h\n");
}

TEST_F(UartTraceTest, DecimalDisplayFormatsBytesInDecimal) {
    hex_display = false;
    write_reg(UARTT, 7);
    EXPECT_EQ(log(), "UARTT=007\n");
}

TEST_F(UartTraceTest, OtherOptionsWriteNoUartLines) {
    trace_options = TRACE_INT;
    write_reg(UARTT, 7);
    read_reg(UARTS);
    EXPECT_EQ(log(), "");
}

}  // namespace
