// The console UART linked to a host COM port: one host byte per UART byte, the baud
// rate from timer 0's data register, the framing from UARTC, the status flags in UARTS.
#include "core/serial.h"

#include <cstdio>

#include "core/host.h"
#include "core/machine.h"
#include "core/registers.h"

int link_port;
bool link_open;

namespace {

void link_box(const char* text) { host_message_box(text, "...", BOX_OK | BOX_EXCLAMATION); }

}  // namespace

uint32_t serial_baud_rate(uint8_t tm0d) { return (4915200u / (tm0d + 1u)) / 32u; }

void serial_open(int port) {
    if (link_open) serial_close();  // never leave a handle behind
    link_open = false;
    if (port == 0 || !reg_file) return;

    const int error = host_serial_open(port);
    if (error != 0) {
        if (error == 2) {
            link_box("Port not found!");
        } else if (error == 5) {
            link_box("Access Denied.");
        } else {
            char text[48];
            std::snprintf(text, sizeof text, "CreateFile IHV : %d", error);
            link_box(text);
        }
        return;
    }

    const uint8_t control = reg_file[UARTC];
    HostSerialSettings settings;
    settings.baud = serial_baud_rate(reg_file[TM0D]);
    settings.odd_parity = control & 0x02;
    settings.parity_check = !(control & 0x04);
    settings.two_stop_bits = control & 0x01;
    bool get_failed = false;
    const bool applied = host_serial_configure(settings, &get_failed);
    if (get_failed) link_box("GetCommState failed...");
    if (applied) {
        link_open = true;
        return;
    }
    if (debug_mode) {
        char text[64];
        std::snprintf(text, sizeof text, "SetCommState failed...\nBaud Rate : %u", static_cast<unsigned>(settings.baud));
        link_box(text);
    }
    host_serial_close();  // the port is released so that the next open can take it again
}

void serial_close() {
    if (!link_open) return;
    if (!host_serial_close() && debug_mode) link_box("CloseHandle failed...");
    link_open = false;
}

void serial_send() {
    if (!link_open) return;
    uint32_t in_queue = 0, out_queue = 0;
    host_serial_status(&in_queue, &out_queue);
    if (out_queue != 0) {
        link_box("Too busy to WriteFile!");
        return;
    }
    if (!host_serial_write(reg_file[UARTT])) link_box("WriteFile Failed...");
}

void serial_poll() {
    if (!link_open) return;
    uint32_t in_queue = 0, out_queue = 0;
    if (!host_serial_status(&in_queue, &out_queue)) return;  // nothing known about the port this time
    if (out_queue == 0) {
        reg_file[UARTS] |= 0x02;  // transmitter ready
        reg_file[IR0] |= 0x08;    // UART request
    }
    if (in_queue == 0) {
        reg_file[UARTS] &= 0xFE;
        return;
    }
    uint8_t byte = 0;
    if (!host_serial_read(&byte)) {
        link_box("ReadFile Failed...");
        return;
    }
    if (!(reg_file[UARTC] & 0x08)) return;  // receiver off: the byte is lost
    reg_file[UARTS] |= 0x01;
    reg_file[IR0] |= 0x08;
    reg_file[UARTR] = byte;
}
