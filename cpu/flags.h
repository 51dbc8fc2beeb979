// The flag rules of the console CPU and its sixteen branch conditions.
// Every rule works on the handler's PS1 (R::flags, cpu/cpu.h: the register file's byte,
// or the plain run's copy of it), never through write_reg, and leaves every flag it
// does not name, BF and I included, as it was.
// Byte rules compute the result in at least 16 bits, word rules in 32 bits,
// and hand back only the stored low 8 (16) bits.
#pragma once
#include <cstdint>

#include "core/machine.h"
#include "core/registers.h"
#include "cpu/cpu.h"

// The flag bit f when cond holds, else 0.
constexpr unsigned flag_if(bool cond, unsigned f) { return cond ? f : 0u; }

namespace flags_detail {
// Replaces the flags in `mask` with `value` (value only holds bits of mask).
template <class R>
ZX_ALWAYS_INLINE void set_flags(R& cpu, uint8_t mask, unsigned value) {
    uint8_t& ps1 = cpu.flags();
    ps1 = static_cast<uint8_t>((ps1 & ~mask) | value);
}

// Flag tables built at compile time, so that a rule is a few loads and ors, no branches.
template <unsigned N>
struct FlagTable {
    uint8_t at[N];
};
template <unsigned N, typename Rule>
constexpr FlagTable<N> make_table(Rule rule) {
    FlagTable<N> t{};
    for (unsigned i = 0; i < N; ++i) t.at[i] = static_cast<uint8_t>(rule(i));
    return t;
}
constexpr unsigned zs_of(unsigned r) { return flag_if(r == 0, FLAG_Z) | flag_if(r & 0x80u, FLAG_S); }

// x = a ^ b ^ r holds in bit n the carry (or borrow) into bit n of a sum (difference). Of
// a byte operation, bits 8-4 of x give C (the carry out), V (carry into bit 7 unlike the
// carry out) and H (the carry into bit 4): index (x >> 4) & 1Fh. An even index leaves H out.
constexpr unsigned carry8_of(unsigned i) {
    return flag_if(i & 0x10, FLAG_C) | flag_if(((i >> 4) ^ (i >> 3)) & 1, FLAG_V) | flag_if(i & 1, FLAG_H);
}

// Every table in one object, so that the plain run reaches them all from one host
// register (tables_of).
struct Tables {
    // Z and S of the byte result r and C, V, H from bits 8-4 of x, in one load: index
    // ((x >> 4) & 1Fh) << 8 | (r & FFh).
    FlagTable<32 * 256> arith8 =
        make_table<32 * 256>([](unsigned i) { return zs_of(i & 0xFFu) | carry8_of(i >> 8); });
    // Z and S of a byte result; with V for INC (7Fh became 80h) and DEC (80h became 7Fh).
    FlagTable<256> zs8 = make_table<256>(zs_of);
    FlagTable<256> inc8_zsv =
        make_table<256>([](unsigned r) { return zs_of(r) | flag_if(r == 0x80, FLAG_V); });
    FlagTable<256> dec8_zsv =
        make_table<256>([](unsigned r) { return zs_of(r) | flag_if(r == 0x7F, FLAG_V); });
    // Of a word: bits 16 and 15 of x give C and V (index (x >> 15) & 3); H still comes
    // from bit 4, the low bytes.
    uint8_t carry16[4] = {0, FLAG_V, FLAG_C | FLAG_V, FLAG_C};
};
inline constexpr Tables tables{};

// The tables as the handler reaches them: a constant address, or the plain run's register.
template <class R>
ZX_ALWAYS_INLINE const Tables& tables_of(const R&) { return tables; }
ZX_ALWAYS_INLINE const Tables& tables_of(const HostRegs& cpu) { return *cpu.tables; }

template <class R>
ZX_ALWAYS_INLINE unsigned arith8_flags(const R& cpu, unsigned x, unsigned r) {
    return tables_of(cpu).arith8.at[((x << 4) & 0x1F00u) | (r & 0xFFu)];
}
template <class R>
ZX_ALWAYS_INLINE unsigned arith8_flags_no_h(const R& cpu, unsigned x, unsigned r) {
    return tables_of(cpu).arith8.at[((x << 4) & 0x1E00u) | (r & 0xFFu)];
}
template <class R>
ZX_ALWAYS_INLINE unsigned carry16_flags_no_h(const R& cpu, uint32_t x) {
    return tables_of(cpu).carry16[(x >> 15) & 3u];
}
ZX_ALWAYS_INLINE unsigned half_carry_flag(uint32_t x) { return (x >> 2) & FLAG_H; }
// Z and S of a word result (S is bit 15).
ZX_ALWAYS_INLINE unsigned zs16(uint32_t r) { return flag_if((r & 0xFFFFu) == 0, FLAG_Z) | ((r >> 10) & FLAG_S); }

constexpr uint8_t CZSVDH = FLAG_C | FLAG_Z | FLAG_S | FLAG_V | FLAG_D | FLAG_H;
constexpr uint8_t CZSV = FLAG_C | FLAG_Z | FLAG_S | FLAG_V;
constexpr uint8_t ZSV = FLAG_Z | FLAG_S | FLAG_V;
}  // namespace flags_detail

// The carry flag as 0 or 1, for ADC, SBC, ADCW, SBCW and the rotates.
template <class R>
ZX_ALWAYS_INLINE unsigned carry_bit(R& cpu) { return (cpu.flags() >> 7) & 1u; }

// ---- Byte rules ----

// ADD (carry_in 0) and ADC (carry_in = C): C, Z, S, V, H from the sum, D cleared.
template <class R>
ZX_ALWAYS_INLINE uint8_t add8_flags(R& cpu, uint8_t a, uint8_t b, unsigned carry_in = 0) {
    using namespace flags_detail;
    const unsigned r = unsigned(a) + b + carry_in;
    set_flags(cpu, CZSVDH, arith8_flags(cpu, a ^ b ^ r, r));
    return static_cast<uint8_t>(r);
}

// SUB (borrow_in 0) and SBC (borrow_in = C): C is the borrow, D set.
template <class R>
ZX_ALWAYS_INLINE uint8_t sub8_flags(R& cpu, uint8_t a, uint8_t b, unsigned borrow_in = 0) {
    using namespace flags_detail;
    const unsigned r = unsigned(a) - b - borrow_in;
    set_flags(cpu, CZSVDH, arith8_flags(cpu, a ^ b ^ r, r) | FLAG_D);
    return static_cast<uint8_t>(r);
}

// CMP: the flags of a - b without storing it; D and H are kept.
template <class R>
ZX_ALWAYS_INLINE void cmp8_flags(R& cpu, uint8_t a, uint8_t b) {
    using namespace flags_detail;
    const unsigned r = unsigned(a) - b;
    set_flags(cpu, CZSV, arith8_flags_no_h(cpu, a ^ b ^ r, r));
}

// AND, OR, XOR: takes the result; Z and S from it, V cleared, C kept.
template <class R>
ZX_ALWAYS_INLINE uint8_t logic8_flags(R& cpu, uint8_t r) {
    using namespace flags_detail;
    set_flags(cpu, ZSV, tables_of(cpu).zs8.at[r]);
    return r;
}

// INC: C kept; V when 7Fh becomes 80h.
template <class R>
ZX_ALWAYS_INLINE uint8_t inc8_flags(R& cpu, uint8_t a) {
    using namespace flags_detail;
    const uint8_t r = static_cast<uint8_t>(a + 1);
    set_flags(cpu, ZSV, tables_of(cpu).inc8_zsv.at[r]);
    return r;
}

// DEC: C kept; V when 80h becomes 7Fh.
template <class R>
ZX_ALWAYS_INLINE uint8_t dec8_flags(R& cpu, uint8_t a) {
    using namespace flags_detail;
    const uint8_t r = static_cast<uint8_t>(a - 1);
    set_flags(cpu, ZSV, tables_of(cpu).dec8_zsv.at[r]);
    return r;
}

// ---- Word rules (H comes from bit 4 of the low bytes, as in the byte rules) ----

// ADDW (carry_in 0) and ADCW (carry_in = C).
template <class R>
ZX_ALWAYS_INLINE uint16_t add16_flags(R& cpu, uint16_t a, uint16_t b, unsigned carry_in = 0) {
    using namespace flags_detail;
    const uint32_t r = uint32_t(a) + b + carry_in;
    const uint32_t x = a ^ b ^ r;
    set_flags(cpu, CZSVDH, zs16(r) | carry16_flags_no_h(cpu, x) | half_carry_flag(x));
    return static_cast<uint16_t>(r);
}

// SUBW (borrow_in 0) and SBCW (borrow_in = C): C is the borrow, D set.
template <class R>
ZX_ALWAYS_INLINE uint16_t sub16_flags(R& cpu, uint16_t a, uint16_t b, unsigned borrow_in = 0) {
    using namespace flags_detail;
    const uint32_t r = uint32_t(a) - b - borrow_in;
    const uint32_t x = a ^ b ^ r;
    set_flags(cpu, CZSVDH, zs16(r) | carry16_flags_no_h(cpu, x) | half_carry_flag(x) | FLAG_D);
    return static_cast<uint16_t>(r);
}

// CMPW: the flags of a - b without storing it; D and H are kept.
template <class R>
ZX_ALWAYS_INLINE void cmp16_flags(R& cpu, uint16_t a, uint16_t b) {
    using namespace flags_detail;
    const uint32_t r = uint32_t(a) - b;
    set_flags(cpu, CZSV, zs16(r) | carry16_flags_no_h(cpu, a ^ b ^ r));
}

// ANDW, ORW, XORW: takes the result; Z from it, V cleared, C and S kept.
template <class R>
ZX_ALWAYS_INLINE uint16_t logic16_flags(R& cpu, uint16_t r) {
    using namespace flags_detail;
    set_flags(cpu, FLAG_Z | FLAG_V, flag_if(r == 0, FLAG_Z));
    return r;
}

// INCW: C kept; V when 7FFFh becomes 8000h.
template <class R>
ZX_ALWAYS_INLINE uint16_t inc16_flags(R& cpu, uint16_t a) {
    using namespace flags_detail;
    const uint16_t r = static_cast<uint16_t>(a + 1);
    set_flags(cpu, ZSV, zs16(r) | flag_if(r == 0x8000u, FLAG_V));
    return r;
}

// DECW: C kept; V when 8000h becomes 7FFFh.
template <class R>
ZX_ALWAYS_INLINE uint16_t dec16_flags(R& cpu, uint16_t a) {
    using namespace flags_detail;
    const uint16_t r = static_cast<uint16_t>(a - 1);
    set_flags(cpu, ZSV, zs16(r) | flag_if(r == 0x7FFFu, FLAG_V));
    return r;
}

// ---- The eight two-operand operations, selected by opcode & 7 ----
// 0 CMP, 1 ADD, 2 SUB, 3 ADC, 4 SBC, 5 AND, 6 OR, 7 XOR. Each sets the flags and returns
// the value to store; CMP stores nothing (alu_stores), so it returns a unchanged.
inline constexpr bool alu_stores(unsigned op) { return (op & 7u) != 0; }

template <class R>
ZX_ALWAYS_INLINE uint8_t alu8(R& cpu, unsigned op, uint8_t a, uint8_t b) {
    switch (op & 7u) {
        case 0: cmp8_flags(cpu, a, b); return a;
        case 1: return add8_flags(cpu, a, b);
        case 2: return sub8_flags(cpu, a, b);
        case 3: return add8_flags(cpu, a, b, carry_bit(cpu));
        case 4: return sub8_flags(cpu, a, b, carry_bit(cpu));
        case 5: return logic8_flags(cpu, static_cast<uint8_t>(a & b));
        case 6: return logic8_flags(cpu, static_cast<uint8_t>(a | b));
        default: return logic8_flags(cpu, static_cast<uint8_t>(a ^ b));
    }
}

// The word forms CMPW ADDW SUBW ADCW SBCW ANDW ORW XORW, in the same order.
template <class R>
ZX_ALWAYS_INLINE uint16_t alu16(R& cpu, unsigned op, uint16_t a, uint16_t b) {
    switch (op & 7u) {
        case 0: cmp16_flags(cpu, a, b); return a;
        case 1: return add16_flags(cpu, a, b);
        case 2: return sub16_flags(cpu, a, b);
        case 3: return add16_flags(cpu, a, b, carry_bit(cpu));
        case 4: return sub16_flags(cpu, a, b, carry_bit(cpu));
        case 5: return logic16_flags(cpu, static_cast<uint16_t>(a & b));
        case 6: return logic16_flags(cpu, static_cast<uint16_t>(a | b));
        default: return logic16_flags(cpu, static_cast<uint16_t>(a ^ b));
    }
}

// ---- Branch conditions ----
// C, Z, S and V are bits 7-4 of PS1, so PS1 >> 4 names one of 16 flag states;
// bit n of branch_condition_masks[cc] tells whether condition cc holds in state n.
namespace flags_detail {
constexpr bool condition_holds(unsigned cc, unsigned state) {
    const bool c = state & 8, z = state & 4, s = state & 2, v = state & 1;
    const bool lt = s != v;
    bool t = false;
    switch (cc & 7) {
        case 0: t = false; break;     // F / T
        case 1: t = lt; break;        // LT / GE
        case 2: t = z || lt; break;   // LE / GT
        case 3: t = c || z; break;    // ULE / UGT
        case 4: t = v; break;         // OV / NOV
        case 5: t = s; break;         // MI / PL
        case 6: t = z; break;         // Z / NZ
        case 7: t = c; break;         // C / NC
    }
    return (cc & 8) ? !t : t;  // conditions 8-15 are the negations of 0-7
}
constexpr uint16_t condition_mask(unsigned cc) {
    uint16_t m = 0;
    for (unsigned state = 0; state < 16; ++state)
        if (condition_holds(cc, state)) m = static_cast<uint16_t>(m | (1u << state));
    return m;
}
}  // namespace flags_detail

inline constexpr uint16_t branch_condition_masks[16] = {
    flags_detail::condition_mask(0),  flags_detail::condition_mask(1),
    flags_detail::condition_mask(2),  flags_detail::condition_mask(3),
    flags_detail::condition_mask(4),  flags_detail::condition_mask(5),
    flags_detail::condition_mask(6),  flags_detail::condition_mask(7),
    flags_detail::condition_mask(8),  flags_detail::condition_mask(9),
    flags_detail::condition_mask(10), flags_detail::condition_mask(11),
    flags_detail::condition_mask(12), flags_detail::condition_mask(13),
    flags_detail::condition_mask(14), flags_detail::condition_mask(15),
};

// True when branch condition cc (0-15: F LT LE ULE OV MI Z C T GE GT UGT NOV PL NZ NC)
// holds for the current flags.
template <class R>
ZX_ALWAYS_INLINE bool branch_condition(R& cpu, unsigned cc) {
    return (branch_condition_masks[cc & 15u] >> (cpu.flags() >> 4)) & 1u;
}
