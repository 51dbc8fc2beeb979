// Stub until the serial link is written.
#include "core/serial.h"
int link_port;
bool link_open;
uint32_t serial_baud_rate(uint8_t) { return 0; }
void serial_open(int) {}
void serial_close() {}
void serial_send() {}
void serial_poll() {}
