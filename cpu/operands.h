// Operand decoding shared by every opcode handler: the working-register window, the
// register space, the short space, register pairs, the memory addressing modes of the
// mode byte and relative branch targets. Everything is inline: these run once or twice
// per instruction on the interpreter's hot path.
//
// Breakpoint tests: every data access below makes the memory-breakpoint test while a
// breakpoint exists, with the internal RAM offset (00h-FFh) for working registers,
// pairs and the short space, and the logical address for memory. Instruction fetches
// (the fetch_byte / fetch_word of the handler's MachineRegs or HostRegs, cpu/cpu.h)
// make none. Each accessor is a template on Hooks: true (the default) makes those tests,
// false leaves them out, for the builds that run while no memory hook is on (run_handler
// and the loop's plain run).
#pragma once
#include <cstdint>

#include "core/machine.h"
#include "core/registers.h"
#include "cpu/cpu.h"

// The short space (internal RAM bytes 00h-FFh: page 0 and the working registers) is
// short_space_read / short_space_write of cpu/cpu.h.

// ---- Working registers R0-R15: internal RAM ((PS0 & F8h) + k) & FFh ----
// The window is the handler's (R::working, cpu/cpu.h); the forms without R are the
// machine's own, for code outside the CPU.

// The logged builds take the register's host address once, for the byte and its mark.
template <Access Hooks = Access::Hooked, class R>
ZX_ALWAYS_INLINE uint8_t read_working(const R& cpu, unsigned k) {
    if constexpr (logged(Hooks)) {
        const uint8_t* const at = cpu.working(k);
        const uint8_t v = *at;
        if (hooked(Hooks) && ZX_UNLIKELY(breakpoint_count)) check_mem_read_bp(cpu.working_offset(k), v);
        mark(log_of(at), LOG_READ);
        return v;
    }
    const uint8_t v = *cpu.working(k);
    if (hooked(Hooks) && ZX_UNLIKELY(breakpoint_count)) check_mem_read_bp(cpu.working_offset(k), v);
    return v;
}
template <Access Hooks = Access::Hooked, class R>
ZX_ALWAYS_INLINE void write_working(const R& cpu, unsigned k, uint8_t v) {
    if constexpr (logged(Hooks)) {
        uint8_t* const at = cpu.working(k);
        if (hooked(Hooks) && ZX_UNLIKELY(breakpoint_count)) check_mem_write_bp(cpu.working_offset(k), v);
        mark(log_of(at), LOG_WRITE);
        *at = v;
        return;
    }
    if (hooked(Hooks) && ZX_UNLIKELY(breakpoint_count)) check_mem_write_bp(cpu.working_offset(k), v);
    *cpu.working(k) = v;
}
ZX_ALWAYS_INLINE uint8_t working_reg_address(unsigned k) { return MachineRegs().working_offset(k); }
ZX_ALWAYS_INLINE uint8_t read_working(unsigned k) { return read_working(MachineRegs(), k); }
ZX_ALWAYS_INLINE void write_working(unsigned k, uint8_t v) { write_working(MachineRegs(), k, v); }

// ---- Register pairs: a 3-bit field names the pair whose first register is pair_table[f] ----

inline constexpr uint8_t pair_table[8] = {0, 8, 2, 10, 4, 12, 6, 14};

// High byte in the even register, low byte in the next. The window base is a multiple of
// 8, so the two bytes are neighbours in internal RAM: the pair is read or written as one
// word, the breakpoint tests of both bytes behind one branch.
template <Access Hooks = Access::Hooked, class R>
ZX_ALWAYS_INLINE uint16_t read_pair(const R& cpu, unsigned field) {
    const unsigned k = pair_table[field & 7];
    const uint8_t* const at = cpu.working(k);
    const uint8_t hi = at[0], lo = at[1];
    if (hooked(Hooks) && ZX_UNLIKELY(breakpoint_count)) {
        check_mem_read_bp(cpu.working_offset(k), hi);
        check_mem_read_bp(cpu.working_offset(k + 1), lo);
    }
    if (logged(Hooks)) {
        mark_two(&log_of(at), LOG_READ);
    }
    return static_cast<uint16_t>((hi << 8) | lo);
}
template <Access Hooks = Access::Hooked, class R>
ZX_ALWAYS_INLINE void write_pair(const R& cpu, unsigned field, uint16_t w) {
    const unsigned k = pair_table[field & 7];
    uint8_t* const at = cpu.working(k);
    const uint8_t hi = static_cast<uint8_t>(w >> 8), lo = static_cast<uint8_t>(w);
    if (hooked(Hooks) && ZX_UNLIKELY(breakpoint_count)) {
        check_mem_write_bp(cpu.working_offset(k), hi);
        check_mem_write_bp(cpu.working_offset(k + 1), lo);
    }
    if (logged(Hooks)) {
        mark_two(&log_of(at), LOG_WRITE);
    }
    at[0] = hi;
    at[1] = lo;
}
ZX_ALWAYS_INLINE uint16_t read_pair(unsigned field) { return read_pair(MachineRegs(), field); }
ZX_ALWAYS_INLINE void write_pair(unsigned field, uint16_t w) { write_pair(MachineRegs(), field, w); }

// ---- The register space of R operands: 00h-0Fh working registers, 10h-7Fh I/O
// registers with their side effects, 80h-FFh internal RAM ----

ZX_ALWAYS_INLINE bool is_io_register(uint8_t a) { return static_cast<uint8_t>(a - 0x10) < 0x70; }
// The internal RAM byte of a register-space address that is not an I/O register, and
// its offset (for the breakpoint tests).
template <class R>
ZX_ALWAYS_INLINE uint8_t* reg_space_ram(R& cpu, uint8_t a) {
    return a < 0x10 ? cpu.working(a) : INTERNAL_RAM + a;
}
template <class R>
ZX_ALWAYS_INLINE uint8_t reg_space_ram_offset(R& cpu, uint8_t a) {
    return a < 0x10 ? cpu.working_offset(a) : a;
}
template <Access Hooks, class R>
ZX_ALWAYS_INLINE uint8_t reg_space_ram_read(R& cpu, uint8_t a) {
    const uint8_t v = *reg_space_ram(cpu, a);
    if (hooked(Hooks) && ZX_UNLIKELY(breakpoint_count)) check_mem_read_bp(reg_space_ram_offset(cpu, a), v);
    if (logged(Hooks)) mark(log_of(reg_space_ram(cpu, a)), LOG_READ);
    return v;
}
template <Access Hooks, class R>
ZX_ALWAYS_INLINE void reg_space_ram_write(R& cpu, uint8_t a, uint8_t v) {
    if (hooked(Hooks) && ZX_UNLIKELY(breakpoint_count)) check_mem_write_bp(reg_space_ram_offset(cpu, a), v);
    if (logged(Hooks)) mark(log_of(reg_space_ram(cpu, a)), LOG_WRITE);
    *reg_space_ram(cpu, a) = v;
}

// An I/O register is read or written with its side effects, which see the
// instruction's pc and cycle counter.
template <Access Hooks = Access::Hooked, class R>
ZX_ALWAYS_INLINE uint8_t reg_space_read(R& r, uint8_t a) {
    if (ZX_UNLIKELY(is_io_register(a))) {
        r.leave();
        const uint8_t v = read_reg(a);
        r.enter();
        return v;
    }
    return reg_space_ram_read<Hooks>(r, a);
}
template <Access Hooks = Access::Hooked, class R>
ZX_ALWAYS_INLINE void reg_space_write(R& r, uint8_t a, uint8_t v) {
    if (ZX_UNLIKELY(is_io_register(a))) {
        r.leave();
        write_reg(a, v);
        r.enter();
    } else {
        reg_space_ram_write<Hooks>(r, a, v);
    }
}

// ---- Words of RR operands: high byte at RR, low byte at (RR + 1) & FFh, each by its
// own rule. Bytes below 80h are register-file accesses: like write_reg, a word store
// into R0-R15 also keeps the register file's copy; reads of R0-R15 come from the window.

// Called between leave() and enter() (reg_word_read_bytes and reg_word_write_bytes, below),
// where the machine's own pc and cycle counter are the instruction's.
template <Access Hooks = Access::Hooked>
ZX_ALWAYS_INLINE uint8_t reg_word_byte_read(uint8_t a) {
    MachineRegs machine;
    return reg_space_read<Hooks>(machine, a);
}
template <Access Hooks = Access::Hooked>
ZX_ALWAYS_INLINE void reg_word_byte_write(uint8_t a, uint8_t v) {
    if (ZX_UNLIKELY(is_io_register(a))) {
        write_reg(a, v);
        return;
    }
    if (a < 0x10) reg_file[a] = v;
    MachineRegs machine;
    reg_space_ram_write<Hooks>(machine, a, v);
}

// Neither byte of RR is an I/O register: RR is not one of 0Fh-7Fh. Such a word is read
// and written without the per-byte dispatch, the breakpoint tests behind one branch.
ZX_ALWAYS_INLINE bool reg_word_in_ram(uint8_t a) { return static_cast<uint8_t>(a - 0x0F) >= 0x71; }

// A word with an I/O register among its bytes, byte by byte: out of line, so that the
// register dispatch it calls costs the common case nothing.
template <Access Hooks>
ZX_NOINLINE uint16_t reg_word_read_bytes(uint8_t a) {
    const uint16_t hi = reg_word_byte_read<Hooks>(a);
    return static_cast<uint16_t>((hi << 8) | reg_word_byte_read<Hooks>(static_cast<uint8_t>(a + 1)));
}
template <Access Hooks>
ZX_NOINLINE void reg_word_write_bytes(uint8_t a, uint16_t w) {
    reg_word_byte_write<Hooks>(a, static_cast<uint8_t>(w >> 8));
    reg_word_byte_write<Hooks>(static_cast<uint8_t>(a + 1), static_cast<uint8_t>(w));
}

// Offset of an internal RAM byte of the short space, for the breakpoint tests.
ZX_ALWAYS_INLINE uint8_t short_space_offset(const uint8_t* at) { return static_cast<uint8_t>(at - INTERNAL_RAM); }

// A word of two internal RAM bytes, high byte at hi, with the read-breakpoint tests.
template <Access Hooks>
ZX_ALWAYS_INLINE uint16_t internal_word_read(const uint8_t* hi_at, const uint8_t* lo_at) {
    const uint8_t hi = *hi_at, lo = *lo_at;
    if (hooked(Hooks) && ZX_UNLIKELY(breakpoint_count)) {
        check_mem_read_bp(short_space_offset(hi_at), hi);
        check_mem_read_bp(short_space_offset(lo_at), lo);
    }
    if (logged(Hooks)) {
        mark(log_of(hi_at), LOG_READ);
        mark(log_of(lo_at), LOG_READ);
    }
    return static_cast<uint16_t>((hi << 8) | lo);
}

// Read, change and (store true) write back such a word; with RegFileCopy (a word of
// working registers RR, RR + 1) the register file's copies of both bytes are stored too.
template <Access Hooks, bool RegFileCopy, typename Change>
ZX_ALWAYS_INLINE void internal_word_modify(uint8_t* hi_at, uint8_t* lo_at, bool store, Change change,
                                           uint8_t rr) {
    const uint16_t r = change(internal_word_read<Hooks>(hi_at, lo_at));
    if (!store) return;
    const uint8_t r_hi = static_cast<uint8_t>(r >> 8), r_lo = static_cast<uint8_t>(r);
    if (hooked(Hooks) && ZX_UNLIKELY(breakpoint_count)) {
        check_mem_write_bp(short_space_offset(hi_at), r_hi);
        check_mem_write_bp(short_space_offset(lo_at), r_lo);
    }
    if (logged(Hooks)) {
        mark(log_of(hi_at), LOG_WRITE);
        mark(log_of(lo_at), LOG_WRITE);
    }
    if (RegFileCopy) {
        reg_file[rr] = r_hi;
        reg_file[rr + 1] = r_lo;
    }
    *hi_at = r_hi;
    *lo_at = r_lo;
}

// RR below 0Fh: both bytes are working registers, R(RR) and R(RR + 1).
ZX_ALWAYS_INLINE bool reg_word_in_window(uint8_t a) { return a < 0x0F; }

template <Access Hooks = Access::Hooked, class R>
ZX_ALWAYS_INLINE uint16_t reg_word_read(R& r, uint8_t a) {
    if (reg_word_in_window(a)) return internal_word_read<Hooks>(r.working(a), r.working(a + 1u));
    const uint8_t b = static_cast<uint8_t>(a + 1);
    if (ZX_UNLIKELY(!reg_word_in_ram(a))) {
        r.leave();
        const uint16_t w = reg_word_read_bytes<Hooks>(a);
        r.enter();
        return w;
    }
    return internal_word_read<Hooks>(reg_space_ram(r, a), reg_space_ram(r, b));
}
template <Access Hooks = Access::Hooked, class R>
ZX_ALWAYS_INLINE void reg_word_write(R& r, uint8_t a, uint16_t w) {
    const uint8_t b = static_cast<uint8_t>(a + 1);
    const uint8_t hi = static_cast<uint8_t>(w >> 8), lo = static_cast<uint8_t>(w);
    if (ZX_UNLIKELY(!reg_word_in_ram(a))) {
        r.leave();
        reg_word_write_bytes<Hooks>(a, w);
        r.enter();
        return;
    }
    uint8_t* const hi_at = reg_space_ram(r, a);
    uint8_t* const lo_at = reg_space_ram(r, b);
    if (hooked(Hooks) && ZX_UNLIKELY(breakpoint_count)) {
        check_mem_write_bp(short_space_offset(hi_at), hi);
        check_mem_write_bp(short_space_offset(lo_at), lo);
    }
    if (logged(Hooks)) {
        mark(log_of(hi_at), LOG_WRITE);
        mark(log_of(lo_at), LOG_WRITE);
    }
    if (a < 0x10) reg_file[a] = hi;
    if (b < 0x10) reg_file[b] = lo;
    *hi_at = hi;
    *lo_at = lo;
}

// Read, change and (store true) write back word RR, its place found once. A word below
// 0Fh is two working registers, whose register-file copies are stored too; a word at
// 80h-FEh is two internal RAM bytes with no register-file copy. Both are handled here,
// each by straight code of its own; every other word goes through reg_word_read /
// reg_word_write.
template <Access Hooks, class R, typename Change>
ZX_ALWAYS_INLINE void reg_word_modify(R& cpu, uint8_t a, bool store, Change change) {
    if (reg_word_in_window(a)) {
        internal_word_modify<Hooks, true>(cpu.working(a), cpu.working(a + 1u), store, change, a);
    } else if (static_cast<uint8_t>(a - 0x80) < 0x7F) {
        internal_word_modify<Hooks, false>(INTERNAL_RAM + a, INTERNAL_RAM + a + 1, store, change, a);
    } else {
        const uint16_t w = change(reg_word_read<Hooks>(cpu, a));
        if (store) reg_word_write<Hooks>(cpu, a, w);
    }
}

// ---- Relative branches: pc already points after the instruction ----

template <class R>
ZX_ALWAYS_INLINE void branch_rel8(R& r, uint8_t d) {
    r.jump_relative(static_cast<int8_t>(d));
}

// ---- The mode byte: bits 7-6 mode, 5-3 register field, 2-0 pointer field ----

ZX_ALWAYS_INLINE unsigned mode_reg_field(uint8_t m) { return (m >> 3) & 7u; }
ZX_ALWAYS_INLINE unsigned mode_ptr_field(uint8_t m) { return m & 7u; }

// Addressing-mode class, the index of the per-mode cost tables.
enum ModeClass : unsigned {
    MODE_IND = 0,      // 00: @r / @rr
    MODE_POSTINC = 1,  // 01: (r)+ / (rr)+
    MODE_INDEX = 2,    // 10 with pointer field != 0: n(r) / nnnn(rr)
    MODE_DIRECT = 3,   // 10 with pointer field 0: FFnnh / nnnnh
    MODE_PREDEC = 4,   // 11: -(r) / -(rr)
};
// Puts a lambda's body into its caller, as ZX_ALWAYS_INLINE does for functions.
#if defined(__GNUC__)
#define ZX_LAMBDA_INLINE __attribute__((always_inline))
#else
#define ZX_LAMBDA_INLINE
#endif

// Runs body(m) once for each value of the mode bits 7-6 of mode byte m, each copy with
// those bits as constants, so that the handler's tests of the mode, its pointer update
// and its cost fold at compile time.
template <class Body>
ZX_ALWAYS_INLINE void for_each_mode(uint8_t m, Body body) {
    const uint8_t low = m & 0x3Fu;
    switch (m >> 6) {
    case 0: body(low); break;
    case 1: body(static_cast<uint8_t>(low | 0x40u)); break;
    case 2: body(static_cast<uint8_t>(low | 0x80u)); break;
    default: body(static_cast<uint8_t>(low | 0xC0u)); break;
    }
}
ZX_ALWAYS_INLINE ModeClass mode_class(uint8_t m) {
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
ZX_ALWAYS_INLINE bool index8_is_direct(unsigned x) { return x == 0; }
template <Access Hooks = Access::Hooked, class R>
ZX_ALWAYS_INLINE uint16_t index8_address(R& cpu, unsigned x, uint8_t n) {
    if (x == 0) return static_cast<uint16_t>(0xFF00u | n);
    return static_cast<uint8_t>(n + read_working<Hooks>(cpu, x));
}

// Fetches the index byte of mode 10 and, for -(rS), lowers the pointer and writes it
// back before reading it again. Returns the short-space offset, or FF00h | n for the
// short direct form (mode8_is_direct).
template <Access Hooks = Access::Hooked, class R>
ZX_ALWAYS_INLINE uint16_t mode8_address(R& r, uint8_t m) {
    unsigned s = m & 7u;
    switch (m >> 6) {
    case 0:
    case 1:
        return read_working<Hooks>(r, s);
    case 2:
        return index8_address<Hooks>(r, s, r.fetch_byte());
    default:
        write_working<Hooks>(r, s, static_cast<uint8_t>(read_working<Hooks>(r, s) - 1));
        return read_working<Hooks>(r, s);
    }
}
ZX_ALWAYS_INLINE bool mode8_is_direct(uint8_t m) { return (m & 0xC7) == 0x80; }

// After the data access: (rS)+ reads the pointer again and raises it by 1.
template <Access Hooks = Access::Hooked, class R>
ZX_ALWAYS_INLINE void mode8_update(R& r, uint8_t m) {
    if ((m >> 6) == 1) {
        unsigned s = m & 7u;
        write_working<Hooks>(r, s, static_cast<uint8_t>(read_working<Hooks>(r, s) + 1));
    }
}

// The data byte at an address from mode8_address: short space, or for FFnnh a full
// CPU memory access.
template <Access Hooks = Access::Hooked>
ZX_ALWAYS_INLINE uint8_t mode8_read(uint8_t m, uint16_t a) {
    return mode8_is_direct(m) ? cpu_read<Hooks>(a) : short_space_read<Hooks>(static_cast<uint8_t>(a));
}
template <Access Hooks = Access::Hooked>
ZX_ALWAYS_INLINE void mode8_write(uint8_t m, uint16_t a, uint8_t v) {
    if (mode8_is_direct(m)) cpu_write<Hooks>(a, v);
    else short_space_write<Hooks>(static_cast<uint8_t>(a), v);
}

// ---- 16-bit-pointer group: the pointer is pair rrP (pointer field); every operand is
// in logical memory. size is the data size, 1 (byte) or 2 (word) ----

// Fetches nnnn of mode 10 (nnnnh when the field is 0, else nnnn(rrP)) and, for -(rrP),
// lowers the pair by size and writes it back before reading it again.
template <Access Hooks = Access::Hooked, class R>
ZX_ALWAYS_INLINE uint16_t mode16_address(R& r, uint8_t m, unsigned size) {
    unsigned p = m & 7u;
    switch (m >> 6) {
    case 0:
    case 1:
        return read_pair<Hooks>(r, p);
    case 2: {
        uint16_t nnnn = r.fetch_word();
        return p ? static_cast<uint16_t>(nnnn + read_pair<Hooks>(r, p)) : nnnn;
    }
    default:
        write_pair<Hooks>(r, p, static_cast<uint16_t>(read_pair<Hooks>(r, p) - size));
        return read_pair<Hooks>(r, p);
    }
}

// After the data access: (rrP)+ reads the pair again and raises it by size.
template <Access Hooks = Access::Hooked, class R>
ZX_ALWAYS_INLINE void mode16_update(R& r, uint8_t m, unsigned size) {
    if ((m >> 6) == 1) {
        unsigned p = m & 7u;
        write_pair<Hooks>(r, p, static_cast<uint16_t>(read_pair<Hooks>(r, p) + size));
    }
}
// The same after a load, which cannot have moved the pair: for (rrP)+ the pair still
// holds the address ea that mode16_address gave.
template <Access Hooks = Access::Hooked, class R>
ZX_ALWAYS_INLINE void mode16_update_after_load(R& r, uint8_t m, unsigned size, uint16_t ea) {
    if ((m >> 6) == 1) write_pair<Hooks>(r, m & 7u, static_cast<uint16_t>(ea + size));
}

// Memory words (big-endian, 16-bit wrap) are cpu_read_word / cpu_write_word of
// core/machine.h: two byte accesses, each with all of its hooks.
