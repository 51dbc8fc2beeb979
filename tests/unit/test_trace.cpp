// The trace log: byte-exact lines for instructions, interrupts, DMA transfers and UART
// events, the Calls + Returns filter, and opening and closing the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include "core/interrupts.h"
#include "core/machine.h"
#include "core/registers.h"
#include "cpu/cpu.h"
#include "debugger/breakpoints.h"
#include "debugger/format.h"
#include "debugger/symbols.h"
#include "debugger/trace.h"
#include "machine_fixture.h"
#include "temp_dir.h"

namespace {

// Writes through the read mapping, so the byte lands where the CPU will fetch it, even in ROM.
// Address 0401h is offset 401h of page 0.
void poke(uint16_t a, uint8_t v) { read_pages[a >> 12][a & 0x0FFF] = v; }

void load(uint16_t a, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) poke(a++, b);
}

class TraceTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        path = ::testing::TempDir() + "zentrix_trace_test.log";
        std::remove(path.c_str());
        // FFh is NOP, so a step beyond the loaded bytes still executes something harmless and
        // predictable.
        for (uint16_t a = 0x0300; a < 0x0500; ++a) poke(a, 0xFF);
        pc = 0x0300;
        run_permission = true;
    }
    void TearDown() override {
        // Closed before the removal, since some systems refuse to delete an open file.
        close_trace();
        std::remove(path.c_str());
    }

    // Starts tracing with the given options.
    void trace(uint8_t options) {
        ASSERT_TRUE(open_trace(path.c_str()));
        trace_options = options;
    }
    // Closes the trace and returns what it holds.
    std::string log() {
        // Closing first makes sure that buffered lines have reached the file before it is read.
        close_trace();
        return read_file(path);
    }

    std::string path;
};

TEST_F(TraceTest, OpenCreatesTheFileAndCloseEndsTracing) {
    EXPECT_STREQ(trace_name(), "");
    ASSERT_TRUE(open_trace(path.c_str()));
    EXPECT_TRUE(trace_file != nullptr);
    EXPECT_EQ(trace_name(), path);
    trace_write("first");
    close_trace();
    EXPECT_TRUE(trace_file == nullptr);
    // Without an open file the line is dropped, and it must not appear in the file closed above.
    trace_write("not written");
    EXPECT_EQ(read_file(path), "first\n");
    close_trace();  // closing twice does nothing

    // The directory does not exist, so opening fails and must leave trace_file null.
    EXPECT_FALSE(open_trace((::testing::TempDir() + "no/such/dir/x.log").c_str()));
    EXPECT_TRUE(trace_file == nullptr);
}

TEST_F(TraceTest, OpeningANewTraceClosesTheFirst) {
    std::string second = ::testing::TempDir() + "zentrix_trace_second.log";
    ASSERT_TRUE(open_trace(path.c_str()));
    trace_write("one");
    // Opening the second file has to close the first, so that "two" goes only to the new one.
    ASSERT_TRUE(open_trace(second.c_str()));
    trace_write("two");
    close_trace();
    EXPECT_EQ(read_file(path), "one\n");
    EXPECT_EQ(read_file(second), "two\n");
    std::remove(second.c_str());
}

TEST_F(TraceTest, InstructionLineInBothNumberFormats) {
    // The line is written before the instruction runs, which is why r03h is shown as 00h and not
    // 44h. Unused byte positions are filled with XXX to keep the columns aligned.
    load(0x0300, {0xC3, 0x44, 0x3A, 0x80, 0x12, 0x34});  // MOV r03h,#44h; MOVW rr00h,1234h
    EXTERNAL_ROM[0x1234] = 0x11;
    EXTERNAL_ROM[0x1235] = 0x22;
    trace(TRACE_ALL);
    cpu_step();
    // Decimal numbers are padded to three digits for bytes and five for words: 0302h becomes
    // 00770, and the word 1122h becomes 04386.
    hex_display = false;
    cpu_step();
    EXPECT_EQ(log(),
              "0300h : C3h 44h XXX XXX MOV r03h,#44h            r03h=00h \n"
              "00770 : 058 128 018 052 MOVW rr000,04660         rr000=00000 [04660]=04386 \n");
}

TEST_F(TraceTest, TheTraceFiresNoBreakpointAndLogsAStoppingInstructionOnce) {
    load(0x0300, {0x28, 0x80, 0x20});  // MOV r00h,FF20h
    add_breakpoint(0xFF20, BP_READ_MEM, BP_ANY_VALUE, false);
    trace(TRACE_ALL);
    // Writing the line reads FF20h to show its value. That read must not count as an access by the
    // program, so the breakpoint stays quiet.
    trace_instruction();
    EXPECT_FALSE(break_flag);
    EXPECT_EQ(breakpoint_count, 1);

    breakpoint_count = 0;
    add_breakpoint(0x0300, BP_EXEC, BP_ANY_VALUE, false);
    // The breakpoint stops the step before the instruction and the host is pumped while it waits.
    // Letting it run again from there must not log the same instruction twice.
    fake.on_pump = [] { debugger_run(); };
    // Reopened so that the log holds just the line from the step below.
    close_trace();
    trace(TRACE_ALL);
    cpu_step();
    std::string text = log();
    EXPECT_EQ(text, "0300h : 28h 80h 20h XXX MOV r00h,FF20h           r00h=00h [FF20h]=00h \n");
    EXPECT_EQ(fake.pump_count, 1);
}

TEST_F(TraceTest, CallsAndReturnsLogsCallCalsAndRetButNotIret) {
    load(0x0300, {0x49, 0x04, 0x00,   // CALL 0400h
                  0xE0, 0x10});       // CALS 1010h (never reached: the RET below returns here)
    load(0x0400, {0xFF, 0xF8});       // NOP; RET
    // The CALL pushes the return address 0303h at EEh-EFh, which the RET line then shows as
    // [EEh]=03h,03h, and the RET brings the pointer back to F0h.
    reg_file[SPL] = 0xF0;
    trace(TRACE_CALLS);
    for (int i = 0; i < 3; ++i) cpu_step();  // CALL, NOP, RET
    // An IRET and a CALS.
    INTERNAL_RAM[0xF0] = 0x00;
    INTERNAL_RAM[0xF1] = 0x03;
    INTERNAL_RAM[0xF2] = 0x03;
    load(0x0300, {0xF9});
    pc = 0x0300;
    cpu_step();
    ASSERT_EQ(pc, 0x0303);
    cpu_step();
    std::string text = log();
    EXPECT_EQ(text,
              "0300h : 49h 04h 00h XXX CALL 0400h               [F0h]=00h,00h \n"
              "0401h : F8h XXX XXX XXX RET                      [EEh]=03h,03h \n"
              "0303h : E0h 10h XXX XXX CALS 1010h               [F3h]=00h,00h \n");
}

TEST_F(TraceTest, AllInstructionsWithCallsAndReturnsLogsEveryInstructionOnce) {
    load(0x0300, {0x49, 0x04, 0x00});
    load(0x0400, {0xFF, 0xF8});
    reg_file[SPL] = 0xF0;
    trace(TRACE_ALL | TRACE_CALLS);
    // Runs CALL, NOP, RET and the instruction at 0303h. The CALL and the RET match both options
    // and still give one line each.
    for (int i = 0; i < 4; ++i) cpu_step();
    std::string text = log();
    int lines = 0;
    for (char c : text) lines += c == '\n';
    EXPECT_EQ(lines, 4);
    EXPECT_NE(text.find("NOP"), std::string::npos);
}

// Vectors are 2-byte entries starting at 1000h, high byte first: number 1 is at 1002h and number
// 15 at 101Eh.
TEST_F(TraceTest, InterruptLines) {
    EXTERNAL_ROM[0x1002] = 0x4A;
    EXTERNAL_ROM[0x1003] = 0x10;
    EXTERNAL_ROM[0x101E] = 0x03;
    EXTERNAL_ROM[0x101F] = 0x80;
    trace(TRACE_INT);
    trace_interrupt(1);
    trace_interrupt(15);
    use_symbols = true;
    SymbolRecord timer{0x1002, 0, "TimerVector"};
    ASSERT_TRUE(insert_symbol(timer));
    // Once a symbol exists for the vector's address, its name replaces the number, in hexadecimal
    // and in decimal display alike.
    trace_interrupt(1);
    hex_display = false;
    trace_interrupt(1);
    trace_options = TRACE_ALL;
    trace_interrupt(1);  // the Interrupts option is off
    EXPECT_EQ(log(),
              "INT: TIMER 0 [1002h]=4A10h \n"
              "NMI: NMI/ILLEGAL [101Eh]=0380h \n"
              "INT: TIMER 0 [TimerVector]=4A10h \n"
              "INT: TIMER 0 [TimerVector]=18960 \n");
}

TEST_F(TraceTest, TheInterruptEntryWritesItsLineAndReadsTheVectorWithBreakpointTests) {
    EXTERNAL_ROM[0x100E] = 0x03;  // LCDC handler at 0380h
    EXTERNAL_ROM[0x100F] = 0x80;
    reg_file[SPL] = 0xF0;
    reg_file[PS1] = FLAG_I;
    reg_file[IE0] = 0x01;
    reg_file[IR0] = 0x01;
    // Placed on the vector's second byte. The interrupt entry reads the vector as a normal access,
    // so the breakpoint fires even though the trace's own reads do not trigger any.
    add_breakpoint(0x100F, BP_READ_MEM, BP_ANY_VALUE, false);
    trace(TRACE_INT);
    service_interrupts();
    EXPECT_EQ(pc, 0x0380);
    EXPECT_TRUE(break_flag);
    EXPECT_EQ(log(), "INT: LCDC [100Eh]=0380h \n");
}

TEST_F(TraceTest, DmaTransferLine) {
    write_reg(DMX1, 0x00);
    write_reg(DMY1, 0x10);
    write_reg(DMX2, 0x08);
    write_reg(DMY2, 0x20);
    // The size registers hold one less than the size: 0Fh is logged as 10h and 07h as 08h.
    write_reg(DMDX, 0x0F);
    write_reg(DMDY, 0x07);
    write_reg(DMPL, 0xE4);
    write_reg(DMBR, 0x05);
    write_reg(DMVP, 0x00);
    write_reg(DMC, 0x83);  // start, ROM->VRAM, opaque, no mirror
    load(0x0300, {0xF1});  // HALT runs the transfer
    trace(TRACE_DMA);
    cpu_step();
    hex_display = false;
    // A halted CPU would not fetch the HALT again. With the state cleared and pc set back, the
    // same registers run a second transfer, this time logged in decimal.
    halt_state = 0;
    pc = 0x0300;
    cpu_step();
    EXPECT_EQ(log(),
              "DMA: ROM->VRAM (..O) Src:00h,10h->Dst:08h,20h Size:10h,08h DMPL:E4h DMBR:05h DMVP:00h\n"
              "DMA: ROM->VRAM (..O) Src:000,016->Dst:008,032 Size:016,008 DMPL:228 DMBR:005 DMVP:000\n");
}

TEST_F(TraceTest, UartEvents) {
    trace(TRACE_UART);
    write_reg(UARTT, 0x41);
    write_reg(UARTC, 0x18);
    reg_file[UARTR] = 0x5A;
    read_reg(UARTR);
    // Reading UARTS clears it, so the line must carry the 1Ch from before the read.
    reg_file[UARTS] = 0x1C;
    read_reg(UARTS);
    EXPECT_EQ(reg_file[UARTS], 0x00);
    hex_display = false;
    write_reg(UARTT, 0x41);
    trace_options = TRACE_ALL;
    write_reg(UARTT, 0x41);  // the UART option is off
    EXPECT_EQ(log(),
              "UARTT=41h\n"
              "UARTC=18h\n"
              "Read 5Ah from UARTR\n"
              "Read 1Ch from UARTS\n"
              "UARTT=065\n");
}

TEST_F(TraceTest, AHaltedCpuLogsNothing) {
    load(0x0300, {0xF1, 0xFF});
    trace(TRACE_ALL);
    // The HALT is logged by the first step; the other two find the CPU halted and must not log the
    // NOP behind it.
    for (int i = 0; i < 3; ++i) cpu_step();
    EXPECT_EQ(log(), "0300h : F1h XXX XXX XXX HALT                     \n");
}

}  // namespace
