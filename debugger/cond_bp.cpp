/*
 * Turns the dialog's form into a data breakpoint and adds it to the table. build_cond_breakpoint
 * checks the address and value against the chosen kind's rule, and cond_bp_ok either adds the
 * result or reports bad input. register_bp_request prepares the form for one register.
 */
#include "debugger/cond_bp.h"

#include <cstring>

#include "core/host.h"
#include "core/registers.h"
#include "debugger/format.h"

bool cond_bp_write = false;
bool cond_bp_any = true;

namespace {

struct KindRule {
    uint32_t limit;  // addresses below this
    uint8_t read_type, write_type;
};
constexpr KindRule kind_rules[COND_KIND_COUNT] = {
    {0x10000, BP_READ_MEM, BP_WRITE_MEM},     // Memory: logical
    {0x200000, BP_READ_PMEM, BP_WRITE_PMEM},  // Phys Mem
    {0x4000, BP_READ_VRAM, BP_WRITE_VRAM},    // VRAM
    {0x80, BP_READ_REG, BP_WRITE_REG},        // Register
    {0x20000, BP_READ_BRAM, BP_WRITE_BRAM},   // BRAM
};

}  // namespace

// out is written only on success; after false its contents must not be used.
bool build_cond_breakpoint(const CondBpForm& form, Breakpoint* out) {
    if (form.kind < 0 || form.kind >= COND_KIND_COUNT) return false;
    const KindRule& rule = kind_rules[form.kind];
    uint32_t address = parse_number(form.address);
    // The limit itself is refused: register 7Fh passes and 80h does not.
    if (address >= rule.limit) return false;
    uint16_t value = BP_ANY_VALUE;
    if (!form.any) {
        uint32_t v = parse_number(form.value);
        if (v > 0xFF) return false;
        value = static_cast<uint16_t>(v);
    }
    uint8_t type = form.write ? rule.write_type : rule.read_type;
    // With PS0 at 18h, register 5 becomes memory address 1Dh. PS0 is read once, here, so a later
    // bank change does not move the stored breakpoint.
    if (form.kind == COND_REGISTER && address < 0x10) {
        // R0-R15 are internal RAM bytes of the current bank: the same byte that
        // read_reg and write_reg test as a memory access.
        address = ((reg_file[PS0] & 0xF8u) + address) & 0xFFu;
        type = form.write ? BP_WRITE_MEM : BP_READ_MEM;
    }
    *out = {address, type, value};
    return true;
}

bool cond_bp_ok(const CondBpForm& form) {
    Breakpoint bp;
    if (!build_cond_breakpoint(form, &bp)) {
        host_message_box("Meaningless invalid input error!", "Error", BOX_OK | BOX_EXCLAMATION);
        return false;
    }
    add_breakpoint(bp.address, bp.type, bp.value, true);
    return true;
}

CondBpRequest register_bp_request(uint8_t r) {
    // Zeroing the request leaves the other kinds' boxes as empty strings.
    CondBpRequest request{};
    request.kind = COND_REGISTER;
    drop_trailing_h(format_byte(request.boxes[COND_REGISTER], r));
    return request;
}
