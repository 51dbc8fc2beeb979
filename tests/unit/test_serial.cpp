/*
 * Checks the link between the emulated UART registers and a host serial port, using a fake host
 * that records calls, bytes and message boxes. Tests set registers and fake failures, then call
 * the serial routines directly or reach them through write_reg and machine_reset. Opening takes
 * the baud rate from TM0D and the framing from UARTC; sending and polling then move single bytes
 * and update UARTS, UARTR and IR0. Tests that need a link call open_link first, which empties the
 * call record, so later counts cover only what the test did.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/host.h"
#include "core/machine.h"
#include "core/registers.h"
#include "core/serial.h"
#include "core/startup.h"
#include "machine_fixture.h"

namespace {

class SerialTest : public MachineTest {
protected:
    // The link state is global and outlives a test. Clearing link_port as well keeps a later reset
    // or UARTC write from reopening the port.
    void TearDown() override {
        serial_close();
        link_port = 0;
    }
    // Opens COM1 with the given framing and clears the host's record of it.
    void open_link(uint8_t uartc = 0x18) {
        // Stored straight into the register file, because write_reg on UARTC would itself reopen a
        // selected port and add calls.
        reg_file[UARTC] = uartc;
        link_port = 1;
        serial_open(1);
        ASSERT_TRUE(link_open);
        fake.calls.clear();
    }
    // Caption and style are checked here for each box, so a test that compares only the texts
    // still covers the whole message.
    std::vector<std::string> box_texts() const {
        std::vector<std::string> texts;
        for (const FakeBox& b : fake.boxes) {
            EXPECT_EQ(b.caption, "...");
            EXPECT_EQ(b.style, unsigned(BOX_OK | BOX_EXCLAMATION));
            texts.push_back(b.text);
        }
        return texts;
    }
    using Texts = std::vector<std::string>;
};

// The division drops the fraction: TM0D = 6 gives 153600 / 7 = 21942.86, reported as 21942.
TEST(SerialBaud, RateIs153600OverTm0dPlusOneInTwoSteps) {
    struct Case {
        uint8_t tm0d;
        uint32_t baud;
    };
    const Case cases[] = {{0, 153600}, {1, 76800}, {2, 51200}, {15, 9600}, {6, 21942}, {255, 600}};
    for (const Case& c : cases) EXPECT_EQ(serial_baud_rate(c.tm0d), c.baud) << int(c.tm0d);
}

TEST_F(SerialTest, OpenTakesBaudRateAndFramingFromTheRegisters) {
    struct Case {
        uint8_t uartc;
        bool two_stop, odd, check;
    };
    // Bit 0 of UARTC selects two stop bits and bit 1 odd parity. Bit 2 works the other way round:
    // when set, as in 04h and 06h, the parity check is off.
    const Case cases[] = {
        {0x1B, true, true, true}, {0x04, false, false, false}, {0x01, true, false, true}, {0x06, false, true, false},
    };
    reg_file[TM0D] = 15;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.uartc));
        reg_file[UARTC] = c.uartc;
        serial_close();
        serial_open(3);
        EXPECT_TRUE(link_open);
        EXPECT_EQ(fake.serial_port, 3);
        EXPECT_EQ(fake.serial_settings.baud, 9600u);
        EXPECT_EQ(fake.serial_settings.two_stop_bits, c.two_stop);
        EXPECT_EQ(fake.serial_settings.odd_parity, c.odd);
        EXPECT_EQ(fake.serial_settings.parity_check, c.check);
    }
    EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(SerialTest, NoLinkOpensNothing) {
    serial_open(0);
    EXPECT_FALSE(link_open);
    EXPECT_EQ(fake.count("serial_open"), 0);
}

TEST_F(SerialTest, OpenFailuresShowOneMessageEach) {
    struct Case {
        int error;
        const char* text;
    };
    const Case cases[] = {{2, "Port not found!"}, {5, "Access Denied."}, {87, "CreateFile IHV : 87"}};
    for (const Case& c : cases) {
        // Drops the box of the case before, so that each comparison sees a single message.
        fake_host_reset();
        fake.serial_open_error = c.error;
        serial_open(1);
        EXPECT_FALSE(link_open);
        EXPECT_EQ(box_texts(), Texts{c.text});
        EXPECT_EQ(fake.count("serial_configure"), 0);
    }
}

// Failing to read the current settings is not fatal, unlike a refusal of the new ones, which
// closes the port.
TEST_F(SerialTest, UnreadableSettingsAreReportedButTheLinkOpens) {
    fake.serial_get_fails = true;
    serial_open(1);
    EXPECT_TRUE(link_open);
    EXPECT_EQ(box_texts(), Texts{"GetCommState failed..."});
}

TEST_F(SerialTest, RefusedSettingsCloseThePortAndReportOnlyInDebugMode) {
    fake.serial_set_ok = false;
    serial_open(1);
    EXPECT_FALSE(link_open);
    EXPECT_FALSE(fake.serial_is_open);  // released, so the next open can take it
    EXPECT_TRUE(fake.boxes.empty());

    debug_mode = true;
    reg_file[TM0D] = 15;
    serial_open(1);
    EXPECT_EQ(box_texts(), Texts{"SetCommState failed...\nBaud Rate : 9600"});
}

// The link counts as closed even when the host reports a failure, which is why the last
// serial_close makes no further call. The second open_link restarts the call count.
TEST_F(SerialTest, CloseFailureIsReportedOnlyInDebugMode) {
    open_link();
    fake.serial_close_ok = false;
    serial_close();
    EXPECT_FALSE(link_open);
    EXPECT_TRUE(fake.boxes.empty());
    open_link();
    fake.serial_close_ok = false;
    debug_mode = true;
    serial_close();
    EXPECT_EQ(box_texts(), Texts{"CloseHandle failed..."});
    serial_close();  // already closed: nothing more
    EXPECT_EQ(fake.count("serial_close"), 1);
}

TEST_F(SerialTest, ReopeningTheSamePortClosesItFirst) {
    open_link();
    serial_open(1);
    EXPECT_EQ(fake.calls, (Texts{"serial_close", "serial_open", "serial_configure"}));
    EXPECT_TRUE(link_open);
}

// UARTC = 10h enables transmission. Sending clears bit 1 of UARTS, the transmitter ready flag, so
// 42h becomes 40h; a later poll sets it again. With transmission off the byte is dropped without a
// message.
TEST_F(SerialTest, TransmitSendsUarttWhileEnabled) {
    open_link(0x10);
    reg_file[UARTS] = 0x42;
    write_reg(UARTT, 0x5A);
    EXPECT_EQ(fake.serial_out, (std::vector<uint8_t>{0x5A}));
    EXPECT_EQ(reg_file[UARTS], 0x40);

    reg_file[UARTC] = 0x08;  // transmit off
    write_reg(UARTT, 0x5B);
    EXPECT_EQ(fake.serial_out.size(), 1u);
    EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(SerialTest, BusyOutputQueueDropsTheByte) {
    open_link(0x10);
    // A single byte still waiting at the host is enough to count as busy.
    fake.serial_out_queue = 1;
    write_reg(UARTT, 0x5A);
    EXPECT_TRUE(fake.serial_out.empty());
    EXPECT_EQ(box_texts(), Texts{"Too busy to WriteFile!"});
}

TEST_F(SerialTest, FailedWriteIsReported) {
    open_link(0x10);
    fake.serial_write_ok = false;
    write_reg(UARTT, 0x5A);
    EXPECT_EQ(box_texts(), Texts{"WriteFile Failed..."});
}

TEST_F(SerialTest, PollSetsTransmitterReadyWhenTheOutputQueueIsEmpty) {
    open_link();
    reg_file[UARTS] = 0x00;
    fake.serial_out_queue = 3;
    serial_poll();
    EXPECT_EQ(reg_file[UARTS], 0x00);
    EXPECT_EQ(reg_file[IR0], 0x00);
    fake.serial_out_queue = 0;
    serial_poll();
    EXPECT_EQ(reg_file[UARTS], 0x02);
    EXPECT_EQ(reg_file[IR0], 0x08);
}

TEST_F(SerialTest, PollDeliversOneByteWhileReceiveIsEnabled) {
    open_link(0x08);
    // A non-empty output queue keeps the transmitter part of the poll quiet, so the 08h in IR0 can
    // come only from the received byte. Reading UARTR then clears the receive ready bit.
    fake.serial_out_queue = 1;
    fake.serial_in = {0x41, 0x42};
    serial_poll();
    EXPECT_EQ(reg_file[UARTR], 0x41);
    EXPECT_EQ(reg_file[UARTS] & 0x01, 0x01);
    EXPECT_EQ(reg_file[IR0], 0x08);
    EXPECT_EQ(fake.serial_in.size(), 1u);  // one byte per poll
    EXPECT_EQ(read_reg(UARTR), 0x41);
    EXPECT_EQ(reg_file[UARTS] & 0x01, 0x00);
}

// The poll still takes the byte from the host, so it cannot turn up later when reception is
// enabled.
TEST_F(SerialTest, ByteArrivingWhileReceiveIsOffIsLost) {
    open_link(0x10);
    fake.serial_out_queue = 1;
    fake.serial_in = {0x41};
    serial_poll();
    EXPECT_TRUE(fake.serial_in.empty());
    EXPECT_EQ(reg_file[UARTR], 0x00);
    EXPECT_EQ(reg_file[UARTS] & 0x01, 0x00);
    EXPECT_EQ(reg_file[IR0], 0x00);
}

TEST_F(SerialTest, PollWithNothingWaitingClearsReceiveReady) {
    open_link();
    reg_file[UARTS] = 0x01;
    fake.serial_out_queue = 1;
    serial_poll();
    EXPECT_EQ(reg_file[UARTS], 0x00);
}

TEST_F(SerialTest, FailedReadIsReportedAndChangesNoRegister) {
    open_link(0x08);
    fake.serial_out_queue = 1;
    fake.serial_in = {0x41};
    fake.serial_read_ok = false;
    reg_file[UARTS] = 0x00;
    serial_poll();
    EXPECT_EQ(box_texts(), Texts{"ReadFile Failed..."});
    EXPECT_EQ(reg_file[UARTS], 0x00);
    EXPECT_EQ(reg_file[UARTR], 0x00);
}

TEST_F(SerialTest, ClosedLinkIgnoresSendAndPoll) {
    serial_send();
    serial_poll();
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(SerialTest, UartcWriteReopensWithTheNewFraming) {
    open_link(0x00);
    write_reg(UARTC, 0x1B);
    EXPECT_EQ(fake.calls, (Texts{"serial_close", "serial_open", "serial_configure"}));
    EXPECT_TRUE(fake.serial_settings.two_stop_bits);
    EXPECT_TRUE(fake.serial_settings.odd_parity);
}

// Starting the timer through TM0C causes the first reopen, at 153600 / 16 = 9600. Writing TM0D
// while it runs causes the second, at 153600 / 2 = 76800.
TEST_F(SerialTest, Timer0ReprogrammingReopensWithTheNewBaudRate) {
    open_link();
    write_reg(TM0D, 15);
    write_reg(TM0C, 0x80);
    EXPECT_TRUE(link_open);
    EXPECT_EQ(fake.serial_settings.baud, 9600u);
    EXPECT_EQ(fake.count("serial_open"), 1);  // TM0D written while the timer was stopped
    write_reg(TM0D, 1);
    EXPECT_EQ(fake.serial_settings.baud, 76800u);
    EXPECT_EQ(fake.count("serial_open"), 2);
}

// The reset closes the port and opens it again by way of link_port; UARTS comes back with the
// transmitter ready bit set.
TEST_F(SerialTest, ResetReopensTheSelectedPort) {
    open_link();
    machine_reset();
    EXPECT_TRUE(link_open);
    EXPECT_EQ(fake.count("serial_close"), 1);
    EXPECT_EQ(fake.count("serial_open"), 1);
    EXPECT_EQ(reg_file[UARTS], 0x42);
}

}  // namespace
