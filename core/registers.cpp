// Stub until the register dispatch is written.
#include "core/registers.h"
uint16_t key_matrix[15];
uint8_t port_input_latch[4];
uint8_t read_reg(uint8_t) { return 0; }
void write_reg(uint8_t, uint8_t) {}
