// The console UART linked to a host COM port.
#pragma once
#include <cstdint>

extern int link_port;   // 0 = no link, 1-4 = COM1-COM4
extern bool link_open;

// 153600 / (TM0D + 1), rounded down in two steps.
// Whether the link is open is the machine's (it decides the polls); the port itself is
// the host's.
class StateArchive;
void serial_state(StateArchive& a);

uint32_t serial_baud_rate(uint8_t tm0d);
void serial_open(int port);
// A replay (the history going forward again, a movie) has ended: the host's port follows
// the link as the replay left it, opened or closed.
void serial_follow_replay();
void serial_close();
void serial_send();
void serial_poll();
