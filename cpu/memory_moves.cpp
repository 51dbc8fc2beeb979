// Loads and stores through the memory modes (28h, 29h, 38h-3Bh), the pair move 3Ch
// and MOV PS0, #n (2Eh). None of them changes a flag.
#include "cpu/cpu.h"
#include "cpu/handlers.h"
#include "cpu/operands.h"

namespace {

// Costs by mode class: @r, (r)+, n(r), direct, -(r).
constexpr uint8_t cost_load8[5] = {6, 7, 7, 10, 8};
constexpr uint8_t cost_store8[5] = {8, 8, 9, 10, 9};
constexpr uint8_t cost_byte16[5] = {8, 13, 15, 11, 13};
constexpr uint8_t cost_word16[5] = {11, 16, 18, 14, 16};

}  // namespace

// Loads write the register last: a destination that is also the pointer keeps the
// loaded value. Stores read the register first: a pointer stored through itself
// stores its old value.

namespace {

template <bool Hooks>
void load_ptr8() {  // MOV r, 8-bit mode
    const uint8_t m = fetch_byte();
    const uint16_t ea = mode8_address<Hooks>(m);
    const uint8_t v = mode8_read<Hooks>(m, ea);
    mode8_update<Hooks>(m);
    write_working<Hooks>(mode_reg_field(m), v);
    add_cycles(cost_load8[mode_class(m)]);
}

template <bool Hooks>
void store_ptr8() {  // MOV 8-bit mode, r
    const uint8_t m = fetch_byte();
    const uint8_t v = read_working<Hooks>(mode_reg_field(m));
    const uint16_t ea = mode8_address<Hooks>(m);
    mode8_write<Hooks>(m, ea, v);
    mode8_update<Hooks>(m);
    add_cycles(cost_store8[mode_class(m)]);
}

// The 16-bit-pointer group moves a byte with r (Size 1) or a word with rr (Size 2); the
// pointer steps by the data size.
template <unsigned Size, bool Hooks>
void load_ptr16() {
    const uint8_t m = fetch_byte();
    const uint16_t ea = mode16_address<Hooks>(m, Size);
    const uint16_t v = Size == 1 ? cpu_read<Hooks>(ea) : cpu_read_word<Hooks>(ea);
    mode16_update_after_load<Hooks>(m, Size, ea);
    if (Size == 1) write_working<Hooks>(mode_reg_field(m), static_cast<uint8_t>(v));
    else write_pair<Hooks>(mode_reg_field(m), v);
    add_cycles(Size == 1 ? cost_byte16[mode_class(m)] : cost_word16[mode_class(m)]);
}

template <unsigned Size, bool Hooks>
void store_ptr16() {
    const uint8_t m = fetch_byte();
    const uint16_t v = Size == 1 ? read_working<Hooks>(mode_reg_field(m)) : read_pair<Hooks>(mode_reg_field(m));
    const uint16_t ea = mode16_address<Hooks>(m, Size);
    if (Size == 1) cpu_write<Hooks>(ea, static_cast<uint8_t>(v));
    else cpu_write_word<Hooks>(ea, v);
    mode16_update<Hooks>(m, Size);
    add_cycles(Size == 1 ? cost_byte16[mode_class(m)] : cost_word16[mode_class(m)]);
}

template <bool Hooks>
void move_pair() {  // MOVW rrD, rrS
    const uint8_t m = fetch_byte();
    if (m & 0xC0) {
        illegal_instruction();
        return;
    }
    write_pair<Hooks>(mode_reg_field(m), read_pair<Hooks>(mode_ptr_field(m)));
    add_cycles(7);
}

}  // namespace

void op_28() { run_handler<load_ptr8<true>, load_ptr8<false>>(); }
void op_29() { run_handler<store_ptr8<true>, store_ptr8<false>>(); }
void op_38() { run_handler<load_ptr16<1, true>, load_ptr16<1, false>>(); }    // MOV r, 16-bit mode
void op_39() { run_handler<store_ptr16<1, true>, store_ptr16<1, false>>(); }  // MOV 16-bit mode, r
void op_3A() { run_handler<load_ptr16<2, true>, load_ptr16<2, false>>(); }    // MOVW rr, 16-bit mode
void op_3B() { run_handler<store_ptr16<2, true>, store_ptr16<2, false>>(); }  // MOVW 16-bit mode, rr
void op_3C() { run_handler<move_pair<true>, move_pair<false>>(); }

// MOV PS0, #n: a plain register-file store, no side effect and no breakpoint test.
// The window base and the interrupt level change from the next access on.
void op_2E() {
    reg_file[PS0] = fetch_byte();
    add_cycles(4);
}
