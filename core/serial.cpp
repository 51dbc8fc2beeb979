// The console UART linked to a host COM port: one host byte per UART byte, the baud
// rate from timer 0's data register, the framing from UARTC, the status flags in UARTS.
#include "core/serial.h"

#include <cstdio>

#include "core/host.h"
#include "core/input_log.h"
#include "core/machine.h"
#include "core/registers.h"
#include "core/snapshot.h"

int link_port;
bool link_open;

namespace {
bool host_port_open;  // the host's port is open (while replaying it may differ from link_open)
}  // namespace

void serial_state(StateArchive& a) { a.field(link_open); }

uint32_t serial_baud_rate(uint8_t tm0d) { return (4915200u / (tm0d + 1u)) / 32u; }

namespace {

void link_box(const char* text) { host_message_box(text, "...", BOX_OK | BOX_EXCLAMATION); }

// Opens COMn with the settings of UARTC and TM0D; true when the link is up.
bool open_on_host(int port) {
    if (port == 0 || !reg_file) return false;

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
        return false;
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
    if (applied) return host_port_open = true;
    if (debug_mode) {
        char text[64];
        std::snprintf(text, sizeof text, "SetCommState failed...\nBaud Rate : %u", static_cast<unsigned>(settings.baud));
        link_box(text);
    }
    host_serial_close();  // the port is released so that the next open can take it again
    return false;
}

// What the port answers to a poll (POLL_* bits), the byte it gave in *byte.
uint8_t poll_host(uint8_t* byte) {
    uint32_t in_queue = 0, out_queue = 0;
    if (!host_serial_status(&in_queue, &out_queue)) return 0;  // nothing known about the port this time
    uint8_t answer = POLL_STATUS_OK;
    if (out_queue == 0) answer |= POLL_OUT_EMPTY;
    if (in_queue == 0) return answer;
    answer |= POLL_IN_WAITING;
    if (host_serial_read(byte)) answer |= POLL_READ_OK;
    else link_box("ReadFile Failed...");
    return answer;
}

}  // namespace

void serial_open(int port) {
    if (link_open) serial_close();  // never leave a handle behind
    link_open = false;
    // While the history or a movie replays, the link is what it was in the run replayed.
    link_open = logged_link_open(open_on_host, port);
}


void serial_close() {
    link_open = false;
    // While replaying the host's port belongs to the live run (serial_follow_replay).
    if (input_replay || !host_port_open) return;
    host_port_open = false;
    if (!host_serial_close() && debug_mode) link_box("CloseHandle failed...");
}

void serial_follow_replay() {
    if (link_open && !host_port_open) {
        link_open = open_on_host(link_port);
    } else if (!link_open && host_port_open) {
        host_port_open = false;
        host_serial_close();
    }
}

void serial_send() {
    if (!link_open || input_replay) return;  // a replayed byte went out when it was sent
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
    uint8_t byte = 0;
    const uint8_t answer = logged_serial_poll(poll_host, &byte);
    if (!(answer & POLL_STATUS_OK)) return;
    if (answer & POLL_OUT_EMPTY) {
        reg_file[UARTS] |= 0x02;  // transmitter ready
        reg_file[IR0] |= 0x08;    // UART request
    }
    if (!(answer & POLL_IN_WAITING)) {
        reg_file[UARTS] &= 0xFE;
        return;
    }
    if (!(answer & POLL_READ_OK)) return;
    if (!(reg_file[UARTC] & 0x08)) return;  // receiver off: the byte is lost
    reg_file[UARTS] |= 0x01;
    reg_file[IR0] |= 0x08;
    reg_file[UARTR] = byte;
}
