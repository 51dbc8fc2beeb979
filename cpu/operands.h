// Operand decoding shared by every opcode handler: the working-register window, the
// register space, the short space, register pairs, the memory addressing modes of the
// mode byte and relative branch targets. Everything is inline: these run once or twice
// per instruction on the interpreter's hot path.
//
// Breakpoint tests: every data access below makes the memory-breakpoint test while a
// breakpoint exists, with the internal RAM offset (00h-FFh) for working registers,
// pairs and the short space, and the logical address for memory. Instruction fetches
// (fetch_byte / fetch_word in cpu/cpu.h) make none.
#pragma once
#include <cstdint>

#include "core/machine.h"
#include "core/registers.h"
#include "cpu/cpu.h"

// ---- Internal RAM bytes 00h-FFh: the short space, page 0 and the working registers ----

inline uint8_t short_space_read(uint8_t a) {
    uint8_t v = INTERNAL_RAM[a];
    if (breakpoint_count) check_mem_read_bp(a, v);
    return v;
}
// A direct internal RAM store: the write-breakpoint test is its only hook.
inline void short_space_write(uint8_t a, uint8_t v) {
    if (breakpoint_count) check_mem_write_bp(a, v);
    INTERNAL_RAM[a] = v;
}

// ---- Working registers R0-R15: internal RAM ((PS0 & F8h) + k) & FFh ----

inline uint8_t working_reg_address(unsigned k) {
    return static_cast<uint8_t>((reg_file[PS0] & 0xF8u) + k);
}
inline uint8_t read_working(unsigned k) { return short_space_read(working_reg_address(k)); }
inline void write_working(unsigned k, uint8_t v) { short_space_write(working_reg_address(k), v); }

// ---- Register pairs: a 3-bit field names the pair whose first register is pair_table[f] ----

inline constexpr uint8_t pair_table[8] = {0, 8, 2, 10, 4, 12, 6, 14};

// High byte in the even register, low byte in the next; both through the window.
inline uint16_t read_pair(unsigned field) {
    unsigned p = pair_table[field & 7];
    uint16_t hi = read_working(p);
    return static_cast<uint16_t>((hi << 8) | read_working(p + 1));
}
inline void write_pair(unsigned field, uint16_t w) {
    unsigned p = pair_table[field & 7];
    write_working(p, static_cast<uint8_t>(w >> 8));
    write_working(p + 1, static_cast<uint8_t>(w));
}

// ---- The register space of R operands: 00h-0Fh working registers, 10h-7Fh I/O
// registers with their side effects, 80h-FFh internal RAM ----

inline uint8_t reg_space_read(uint8_t a) {
    if (a < 0x10) return read_working(a);
    if (a < 0x80) return read_reg(a);
    return short_space_read(a);
}
inline void reg_space_write(uint8_t a, uint8_t v) {
    if (a < 0x10) write_working(a, v);
    else if (a < 0x80) write_reg(a, v);
    else short_space_write(a, v);
}

// ---- Words of RR operands: high byte at RR, low byte at (RR + 1) & FFh, each by its
// own rule. Bytes below 80h are register-file accesses: write_reg also keeps its copy of
// R0-R15 and maps them onto the window; reads of R0-R15 come from the window either way.

inline uint8_t reg_word_byte_read(uint8_t a) { return reg_space_read(a); }
inline void reg_word_byte_write(uint8_t a, uint8_t v) {
    if (a < 0x80) write_reg(a, v);
    else short_space_write(a, v);
}
inline uint16_t reg_word_read(uint8_t a) {
    uint16_t hi = reg_word_byte_read(a);
    return static_cast<uint16_t>((hi << 8) | reg_word_byte_read(static_cast<uint8_t>(a + 1)));
}
inline void reg_word_write(uint8_t a, uint16_t w) {
    reg_word_byte_write(a, static_cast<uint8_t>(w >> 8));
    reg_word_byte_write(static_cast<uint8_t>(a + 1), static_cast<uint8_t>(w));
}

// ---- Relative branches: pc already points after the instruction ----

inline uint16_t rel8_target(uint8_t d) {
    return static_cast<uint16_t>(pc + static_cast<int8_t>(d));
}
inline void branch_rel8(uint8_t d) { pc = rel8_target(d); }

// ---- The mode byte: bits 7-6 mode, 5-3 register field, 2-0 pointer field ----

inline unsigned mode_reg_field(uint8_t m) { return (m >> 3) & 7u; }
inline unsigned mode_ptr_field(uint8_t m) { return m & 7u; }

// Addressing-mode class, the index of the per-mode cost tables.
enum ModeClass : unsigned {
    MODE_IND = 0,      // 00: @r / @rr
    MODE_POSTINC = 1,  // 01: (r)+ / (rr)+
    MODE_INDEX = 2,    // 10 with pointer field != 0: n(r) / nnnn(rr)
    MODE_DIRECT = 3,   // 10 with pointer field 0: FFnnh / nnnnh
    MODE_PREDEC = 4,   // 11: -(r) / -(rr)
};
inline ModeClass mode_class(uint8_t m) {
    switch (m >> 6) {
    case 0: return MODE_IND;
    case 1: return MODE_POSTINC;
    case 2: return (m & 7) ? MODE_INDEX : MODE_DIRECT;
    default: return MODE_PREDEC;
    }
}

// ---- 8-bit-pointer group: the pointer is working register rS (pointer field) and the
// operand lies in the short space, except FFnnh, which is logical memory ----

// Short direct FF00h | n, or the short-space byte (n + rX) & FFh for X != 0: the
// forms of mode 10, also used alone by the bit instructions on memory (X in bits 5-3).
inline bool index8_is_direct(unsigned x) { return x == 0; }
inline uint16_t index8_address(unsigned x, uint8_t n) {
    if (x == 0) return static_cast<uint16_t>(0xFF00u | n);
    return static_cast<uint8_t>(n + read_working(x));
}

// Fetches the index byte of mode 10 and, for -(rS), lowers the pointer and writes it
// back before reading it again. Returns the short-space offset, or FF00h | n for the
// short direct form (mode8_is_direct).
inline uint16_t mode8_address(uint8_t m) {
    unsigned s = m & 7u;
    switch (m >> 6) {
    case 0:
    case 1:
        return read_working(s);
    case 2:
        return index8_address(s, fetch_byte());
    default:
        write_working(s, static_cast<uint8_t>(read_working(s) - 1));
        return read_working(s);
    }
}
inline bool mode8_is_direct(uint8_t m) { return (m & 0xC7) == 0x80; }

// After the data access: (rS)+ reads the pointer again and raises it by 1.
inline void mode8_update(uint8_t m) {
    if ((m >> 6) == 1) {
        unsigned s = m & 7u;
        write_working(s, static_cast<uint8_t>(read_working(s) + 1));
    }
}

// The data byte at an address from mode8_address: short space, or for FFnnh a full
// CPU memory access.
inline uint8_t mode8_read(uint8_t m, uint16_t a) {
    return mode8_is_direct(m) ? cpu_read(a) : short_space_read(static_cast<uint8_t>(a));
}
inline void mode8_write(uint8_t m, uint16_t a, uint8_t v) {
    if (mode8_is_direct(m)) cpu_write(a, v);
    else short_space_write(static_cast<uint8_t>(a), v);
}

// ---- 16-bit-pointer group: the pointer is pair rrP (pointer field); every operand is
// in logical memory. size is the data size, 1 (byte) or 2 (word) ----

// Fetches nnnn of mode 10 (nnnnh when the field is 0, else nnnn(rrP)) and, for -(rrP),
// lowers the pair by size and writes it back before reading it again.
inline uint16_t mode16_address(uint8_t m, unsigned size) {
    unsigned p = m & 7u;
    switch (m >> 6) {
    case 0:
    case 1:
        return read_pair(p);
    case 2: {
        uint16_t nnnn = fetch_word();
        return p ? static_cast<uint16_t>(nnnn + read_pair(p)) : nnnn;
    }
    default:
        write_pair(p, static_cast<uint16_t>(read_pair(p) - size));
        return read_pair(p);
    }
}

// After the data access: (rrP)+ reads the pair again and raises it by size.
inline void mode16_update(uint8_t m, unsigned size) {
    if ((m >> 6) == 1) {
        unsigned p = m & 7u;
        write_pair(p, static_cast<uint16_t>(read_pair(p) + size));
    }
}

// Memory words (big-endian, 16-bit wrap) are cpu_read_word / cpu_write_word of
// core/machine.h: two byte accesses, each with all of its hooks.

// Stack mode: SYS bit 6 set selects the 16-bit stack pointer SPH:SPL. Costs of the
// stack instructions depend on it.
inline bool stack_mode16() { return (reg_file[SYS] & 0x40) != 0; }
