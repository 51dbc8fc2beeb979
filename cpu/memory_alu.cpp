// CMP, ADD, SUB, ADC, SBC, AND, OR, XOR of a working register with a memory byte:
// 20h-27h through an 8-bit pointer (short space or FFnnh), 30h-37h through a pair.
#include "cpu/cpu.h"
#include "cpu/flags.h"
#include "cpu/handlers.h"
#include "cpu/operands.h"

namespace {

// Costs by mode class: @r, (r)+, n(r), direct, -(r).
constexpr uint8_t cost_ptr8[5] = {7, 8, 8, 10, 9};
constexpr uint8_t cost_ptr16[5] = {8, 13, 15, 11, 13};

// rD is read before the pointer moves and written after it, so a result aimed at the
// pointer register replaces the updated pointer.
template <unsigned Op, bool Hooks>
void alu_ptr8_build() {
    const uint8_t m = fetch_byte();
    const unsigned d = mode_reg_field(m);
    const uint8_t a = read_working<Hooks>(d);
    const uint16_t ea = mode8_address<Hooks>(m);
    const uint8_t b = mode8_read<Hooks>(m, ea);
    mode8_update<Hooks>(m);
    const uint8_t r = alu8(Op, a, b);
    if (alu_stores(Op)) write_working<Hooks>(d, r);
    add_cycles(cost_ptr8[mode_class(m)]);
}

template <unsigned Op, bool Hooks>
void alu_ptr16_build() {
    const uint8_t m = fetch_byte();
    const unsigned d = mode_reg_field(m);
    const uint8_t a = read_working<Hooks>(d);
    const uint16_t ea = mode16_address<Hooks>(m, 1);
    const uint8_t b = cpu_read<Hooks>(ea);
    mode16_update_after_load<Hooks>(m, 1, ea);
    const uint8_t r = alu8(Op, a, b);
    if (alu_stores(Op)) write_working<Hooks>(d, r);
    add_cycles(cost_ptr16[mode_class(m)]);
}

template <unsigned Op>
void alu_ptr8() { run_handler<alu_ptr8_build<Op, true>, alu_ptr8_build<Op, false>>(); }
template <unsigned Op>
void alu_ptr16() { run_handler<alu_ptr16_build<Op, true>, alu_ptr16_build<Op, false>>(); }

}  // namespace

void op_20() { alu_ptr8<0>(); }
void op_21() { alu_ptr8<1>(); }
void op_22() { alu_ptr8<2>(); }
void op_23() { alu_ptr8<3>(); }
void op_24() { alu_ptr8<4>(); }
void op_25() { alu_ptr8<5>(); }
void op_26() { alu_ptr8<6>(); }
void op_27() { alu_ptr8<7>(); }
void op_30() { alu_ptr16<0>(); }
void op_31() { alu_ptr16<1>(); }
void op_32() { alu_ptr16<2>(); }
void op_33() { alu_ptr16<3>(); }
void op_34() { alu_ptr16<4>(); }
void op_35() { alu_ptr16<5>(); }
void op_36() { alu_ptr16<6>(); }
void op_37() { alu_ptr16<7>(); }
