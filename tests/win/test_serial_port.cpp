// The host COM port behind the serial link. scripts/test.sh maps a loopback pseudo
// terminal (every byte written comes back) to the port named by ZENTRIX_TEST_LOOPBACK_COM;
// the loopback tests skip when it is not set.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/host.h"
#include "platform/win32/serial_port.h"

namespace {

int loopback_port() {
    const char* port = std::getenv("ZENTRIX_TEST_LOOPBACK_COM");
    return port ? std::atoi(port) : 0;
}

class SerialPortTest : public ::testing::Test {
protected:
    void TearDown() override { host_serial_close(); }
};

// Waits at most two seconds for n bytes to arrive.
bool wait_for_input(uint32_t n) {
    for (int i = 0; i < 200; ++i) {
        uint32_t in = 0, out = 0;
        if (host_serial_status(&in, &out) && in >= n) return true;
        Sleep(10);
    }
    return false;
}

TEST_F(SerialPortTest, MissingPortReportsFileNotFound) {
    EXPECT_EQ(host_serial_open(9), 2);  // ERROR_FILE_NOT_FOUND: "Port not found!"
    EXPECT_EQ(serial_port_handle(), INVALID_HANDLE_VALUE);
    uint32_t in, out;
    uint8_t byte = 0;
    EXPECT_FALSE(host_serial_status(&in, &out));
    EXPECT_FALSE(host_serial_read(&byte));
    EXPECT_FALSE(host_serial_write(byte));
    bool get_failed = false;
    EXPECT_FALSE(host_serial_configure({9600, false, true, false}, &get_failed));
    EXPECT_TRUE(host_serial_close());
}

struct Settings {
    HostSerialSettings wanted;
    BYTE stop_bits;
};

// Read back through a pseudo terminal, which keeps neither parity nor rates that have
// no terminal speed (153600 comes back as 38400): only the standard rates are checked.

TEST_F(SerialPortTest, ConfigureAppliesBaudStopBitsAndNoFlowControl) {
    const int port = loopback_port();
    if (!port) GTEST_SKIP() << "no loopback port (ZENTRIX_TEST_LOOPBACK_COM)";
    ASSERT_EQ(host_serial_open(port), 0);
    const Settings cases[] = {
        {{9600, true, true, true}, TWOSTOPBITS},     // UARTC 1Bh at TM0D 15
        {{38400, false, false, false}, ONESTOPBIT},  // TM0D 3
        {{4800, false, true, true}, TWOSTOPBITS},    // TM0D 31
    };
    for (const Settings& c : cases) {
        bool get_failed = true;
        ASSERT_TRUE(host_serial_configure(c.wanted, &get_failed)) << c.wanted.baud;
        EXPECT_FALSE(get_failed);
        DCB dcb = {};
        dcb.DCBlength = sizeof dcb;
        ASSERT_TRUE(GetCommState(serial_port_handle(), &dcb));
        EXPECT_EQ(dcb.BaudRate, c.wanted.baud);
        EXPECT_EQ(dcb.ByteSize, 8);
        EXPECT_EQ(dcb.StopBits, c.stop_bits) << c.wanted.baud;
        EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
        EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
        EXPECT_EQ(dcb.fOutX, 0u);
        EXPECT_EQ(dcb.fInX, 0u);
        EXPECT_EQ(dcb.fRtsControl, unsigned(RTS_CONTROL_ENABLE));
        EXPECT_EQ(dcb.fDtrControl, unsigned(DTR_CONTROL_ENABLE));
    }
}

TEST_F(SerialPortTest, BytesWrittenComeBackThroughTheLoopback) {
    const int port = loopback_port();
    if (!port) GTEST_SKIP() << "no loopback port (ZENTRIX_TEST_LOOPBACK_COM)";
    ASSERT_EQ(host_serial_open(port), 0);
    bool get_failed = true;
    ASSERT_TRUE(host_serial_configure({9600, false, false, false}, &get_failed));

    for (uint8_t sent : {uint8_t(0x5A), uint8_t(0x00), uint8_t(0xFF)}) {  // 00h is kept, not discarded
        ASSERT_TRUE(host_serial_write(sent));
        ASSERT_TRUE(wait_for_input(1)) << int(sent);
        uint8_t received = 0x11;
        ASSERT_TRUE(host_serial_read(&received));
        EXPECT_EQ(received, sent);
    }
    uint32_t in = 99, out = 99;
    ASSERT_TRUE(host_serial_status(&in, &out));
    EXPECT_EQ(in, 0u);
    EXPECT_EQ(out, 0u);
}

// The Link menu opens a port again while it is open; the old handle goes first, so
// the port (opened without sharing) is not refused.
TEST_F(SerialPortTest, OpeningAgainDoesNotDenyAccess) {
    const int port = loopback_port();
    if (!port) GTEST_SKIP() << "no loopback port (ZENTRIX_TEST_LOOPBACK_COM)";
    ASSERT_EQ(host_serial_open(port), 0);
    EXPECT_EQ(host_serial_open(port), 0);
    EXPECT_TRUE(host_serial_close());
    EXPECT_EQ(serial_port_handle(), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(host_serial_close());
}

}  // namespace
