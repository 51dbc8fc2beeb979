// BBC and BBS on a memory byte (2Ah, 2Bh), BTST (2Fh), EXTS (2Ch) and DM (2Dh, 3Dh).
#include "cpu/cpu.h"
#include "cpu/handlers.h"
#include "cpu/operands.h"

namespace {

// Byte 1 = 00 XXX bbb, byte 2 = n, byte 3 = d. X = 0 tests FF00h | n in logical
// memory, else the short-space byte (n + rX) & FFh. Branches when bit b equals want.
void branch_on_memory_bit(bool want) {
    const uint8_t b1 = fetch_byte();
    if (b1 & 0xC0) {
        illegal_instruction();
        return;
    }
    const uint8_t n = fetch_byte();
    const uint8_t d = fetch_byte();
    const unsigned x = mode_reg_field(b1);
    const uint16_t a = index8_address(x, n);
    const uint8_t v = index8_is_direct(x) ? cpu_read(a) : short_space_read(static_cast<uint8_t>(a));
    const bool bit = (v >> (b1 & 7)) & 1;
    const bool taken = bit == want;
    if (taken) branch_rel8(d);
    if (index8_is_direct(x)) add_cycles(taken ? 16 : 12);
    else add_cycles(taken ? 14 : 10);
}

}  // namespace

void op_2A() { branch_on_memory_bit(false); }  // BBC
void op_2B() { branch_on_memory_bit(true); }   // BBS

// EXTS RR: the high byte becomes the sign of the low byte; both bytes are written
// back, so an I/O register at either address sees a write.
void op_2C() {
    const uint8_t rr = fetch_byte();
    const uint16_t w = reg_word_read(rr);
    const uint16_t ext = (w & 0x80) ? 0xFF00 : 0x0000;
    reg_word_write(rr, static_cast<uint16_t>(ext | (w & 0xFF)));
    add_cycles(6);
}

void op_2D() {  // DM #n: no effect beyond its cost
    fetch_byte();
    add_cycles(4);
}

// BTST R, #n: Z from R & n, V cleared, nothing stored.
void op_2F() {
    const uint8_t v = reg_space_read(fetch_byte());
    const uint8_t mask = fetch_byte();
    uint8_t ps1 = reg_file[PS1] & static_cast<uint8_t>(~(FLAG_Z | FLAG_V));
    if ((v & mask) == 0) ps1 |= FLAG_Z;
    reg_file[PS1] = ps1;
    add_cycles(6);
}

void op_3D() {  // DM R: only the read of R, with its side effects
    reg_space_read(fetch_byte());
    add_cycles(4);
}
