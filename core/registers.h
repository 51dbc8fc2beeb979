// The register file's I/O dispatch: every register-operand access of the CPU goes
// through read_reg / write_reg, which map R0-R15 onto internal RAM and apply the
// side effects of the I/O registers.
#pragma once
#include <cstdint>

// Register-file indices, named as the console documents them.
enum : uint8_t {
    R0 = 0x00,
    IE0 = 0x10, IE1 = 0x11, IR0 = 0x12, IR1 = 0x13,
    P0 = 0x14, P1 = 0x15, P2 = 0x16, P3 = 0x17,
    SYS = 0x19, CKC = 0x1A, SPH = 0x1C, SPL = 0x1D, PS0 = 0x1E, PS1 = 0x1F,
    P0C = 0x20, P1C = 0x21, P2C = 0x22, P3C = 0x23,
    MMU0 = 0x24, MMU1 = 0x25, MMU2 = 0x26, MMU3 = 0x27, MMU4 = 0x28,
    UARTT = 0x2B, UARTR = 0x2C, UARTS = 0x2D, UARTC = 0x2E,
    LCC = 0x30, LCH = 0x31, LCV = 0x32,
    DMC = 0x34, DMX1 = 0x35, DMY1 = 0x36, DMDX = 0x37, DMDY = 0x38, DMX2 = 0x39,
    DMY2 = 0x3A, DMPL = 0x3B, DMBR = 0x3C, DMVP = 0x3D,
    SGC = 0x40, SG0L = 0x42, SG1L = 0x44, SG0TH = 0x46, SG0TL = 0x47,
    SG1TH = 0x48, SG1TL = 0x49, SG2L = 0x4A, SG2TH = 0x4C, SG2TL = 0x4D, SGDA = 0x4E,
    TM0C = 0x50, TM0D = 0x51, TM1C = 0x52, TM1D = 0x53, CLKT = 0x54,
    WDT = 0x5E, WDTC = 0x5F,
    SG0W0 = 0x60, SG1W0 = 0x70,
};

// Port input state, filled by the front end from the host keyboard and mouse.
// key_matrix: words 0-12 are the touch-grid columns (one bit per row), 13-14 the
// buttons; a clear bit is a pressed key or touched point.
extern uint16_t key_matrix[15];
extern uint8_t port_input_latch[4];

class StateArchive;
void input_port_state(StateArchive& a);

uint8_t read_reg(uint8_t r);
void write_reg(uint8_t r, uint8_t v);
