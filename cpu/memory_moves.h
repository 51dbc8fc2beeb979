// Loads and stores through the memory modes (28h, 29h, 38h-3Bh), the pair move 3Ch
// and MOV PS0, #n (2Eh). None of them changes a flag.
#pragma once
#include "cpu/cpu.h"
#include "cpu/operands.h"

namespace cpu_ops {
// Costs by mode class: @r, (r)+, n(r), direct, -(r).
constexpr uint8_t cost_load8[5] = {6, 7, 7, 10, 8};
constexpr uint8_t cost_store8[5] = {8, 8, 9, 10, 9};
constexpr uint8_t cost_byte16[5] = {8, 13, 15, 11, 13};
constexpr uint8_t cost_word16[5] = {11, 16, 18, 14, 16};

// Loads write the register last: a destination that is also the pointer keeps the
// loaded value. Stores read the register first: a pointer stored through itself
// stores its old value.

template <Access Hooks, class R>
ZX_ALWAYS_INLINE void load_ptr8(R& cpu) {  // MOV r, 8-bit mode
    for_each_mode(cpu.fetch_byte(), [&](const uint8_t m) ZX_LAMBDA_INLINE {
        const uint16_t ea = mode8_address<Hooks>(cpu, m);
        const uint8_t v = mode8_read<Hooks>(m, ea);
        mode8_update<Hooks>(cpu, m);
        write_working<Hooks>(cpu, mode_reg_field(m), v);
        cpu.add_cycles(cost_load8[mode_class(m)]);
    });
}

template <Access Hooks, class R>
ZX_ALWAYS_INLINE void store_ptr8(R& cpu) {  // MOV 8-bit mode, r
    for_each_mode(cpu.fetch_byte(), [&](const uint8_t m) ZX_LAMBDA_INLINE {
        const uint8_t v = read_working<Hooks>(cpu, mode_reg_field(m));
        const uint16_t ea = mode8_address<Hooks>(cpu, m);
        mode8_write<Hooks>(m, ea, v);
        mode8_update<Hooks>(cpu, m);
        cpu.add_cycles(cost_store8[mode_class(m)]);
    });
}

// The 16-bit-pointer group moves a byte with r (Size 1) or a word with rr (Size 2); the
// pointer steps by the data size.
template <unsigned Size, Access Hooks, class R>
ZX_ALWAYS_INLINE void load_ptr16(R& cpu) {
    for_each_mode(cpu.fetch_byte(), [&](const uint8_t m) ZX_LAMBDA_INLINE {
        const uint16_t ea = mode16_address<Hooks>(cpu, m, Size);
        const uint16_t v = Size == 1 ? cpu_read<Hooks>(ea) : cpu_read_word<Hooks>(ea);
        mode16_update_after_load<Hooks>(cpu, m, Size, ea);
        if (Size == 1) write_working<Hooks>(cpu, mode_reg_field(m), static_cast<uint8_t>(v));
        else write_pair<Hooks>(cpu, mode_reg_field(m), v);
        cpu.add_cycles(Size == 1 ? cost_byte16[mode_class(m)] : cost_word16[mode_class(m)]);
    });
}

template <unsigned Size, Access Hooks, class R>
ZX_ALWAYS_INLINE void store_ptr16(R& cpu) {
    for_each_mode(cpu.fetch_byte(), [&](const uint8_t m) ZX_LAMBDA_INLINE {
        const unsigned d = mode_reg_field(m);
        const uint16_t v = Size == 1 ? read_working<Hooks>(cpu, d) : read_pair<Hooks>(cpu, d);
        const uint16_t ea = mode16_address<Hooks>(cpu, m, Size);
        if (Size == 1) cpu_write<Hooks>(ea, static_cast<uint8_t>(v));
        else cpu_write_word<Hooks>(ea, v);
        mode16_update<Hooks>(cpu, m, Size);
        cpu.add_cycles(Size == 1 ? cost_byte16[mode_class(m)] : cost_word16[mode_class(m)]);
    });
}

template <Access Hooks, class R>
ZX_ALWAYS_INLINE void move_pair(R& cpu) {  // MOVW rrD, rrS
    const uint8_t m = cpu.fetch_byte();
    if (m & 0xC0) {
        illegal_instruction(cpu);
        return;
    }
    write_pair<Hooks>(cpu, mode_reg_field(m), read_pair<Hooks>(cpu, mode_ptr_field(m)));
    cpu.add_cycles(7);
}

ZX_OP(mov_r_m8) { load_ptr8<Hooks>(cpu); }
ZX_OP(mov_m8_r) { store_ptr8<Hooks>(cpu); }
ZX_OP(mov_r_m16) { load_ptr16<1, Hooks>(cpu); }
ZX_OP(mov_m16_r) { store_ptr16<1, Hooks>(cpu); }
ZX_OP(movw_rr_m16) { load_ptr16<2, Hooks>(cpu); }
ZX_OP(movw_m16_rr) { store_ptr16<2, Hooks>(cpu); }
ZX_OP(movw_rr_rr) { move_pair<Hooks>(cpu); }

// MOV PS0, #n: a plain register-file store, no side effect and no breakpoint test.
// The window base and the interrupt level change from the next access on.
ZX_OP(mov_ps0_imm) {
    reg_file[PS0] = cpu.fetch_byte();
    cpu.window_moved();
    cpu.add_cycles(4);
}

}  // namespace cpu_ops
