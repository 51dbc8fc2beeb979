// The "Conditional Breakpoint." dialog's rules: a data breakpoint built from a kind, an
// address, a read/write choice and an optional byte value, and what the register and
// memory windows hand the dialog when they open it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "debugger/breakpoints.h"

// The kinds in the dialog's order, each with its own address box.
enum CondBpKind { COND_MEMORY, COND_PHYS_MEM, COND_VRAM, COND_REGISTER, COND_BRAM, COND_KIND_COUNT };

// Remembered between openings of the dialog (a new dialog starts with Read and Any).
extern bool cond_bp_write;
extern bool cond_bp_any;

// What OK reads from the dialog: the chosen kind and choices, the text of that kind's
// address box and of the value box.
struct CondBpForm {
    CondBpKind kind;
    bool write;
    bool any;
    const char* address;
    const char* value;
};

// The breakpoint the form describes; false when the address lies outside the kind's
// space or the value is not 0-255. A working register (Register kind below 10h) becomes
// a memory breakpoint at its internal RAM byte, which moves with PS0.
bool build_cond_breakpoint(const CondBpForm& form, Breakpoint* out);
// OK: adds the breakpoint (opening the breakpoint window) and returns true, so the dialog
// closes; otherwise "Meaningless invalid input error!" and false, so it stays open.
bool cond_bp_ok(const CondBpForm& form);

// What an opener sets up: the kind to select and texts for the address boxes (empty
// boxes stay empty). Numbers are in the current format without "h".
constexpr std::size_t COND_BOX_TEXT_SIZE = 16;
struct CondBpRequest {
    CondBpKind kind;
    char boxes[COND_KIND_COUNT][COND_BOX_TEXT_SIZE];
};
// The register window's Add BP for register r.
CondBpRequest register_bp_request(uint8_t r);
