/*
 * Holds the breakpoint and watch tables, the tests the machine calls through its hooks, and the
 * stop, step and run controls. A test scans the breakpoint table in order and passes a match to
 * fire, which asks the entry's condition, counts the hit and sets break_flag. wait_at_stop then
 * holds the machine until run_permission is set or a quit arrives. Step Over joins the two halves:
 * it places an entry numbered 0 behind the current instruction and runs, and test_exec_breakpoints
 * takes that entry away on arrival. Both tables are kept without gaps, so an index is good only
 * until the next removal.
 */
#include "debugger/breakpoints.h"

#include <cstdio>
#include <cstring>

#include "core/host.h"
#include "cpu/cpu.h"
#include "debugger/console_expr.h"
#include "debugger/debug_host.h"
#include "debugger/disasm.h"
#include "debugger/format.h"

Breakpoint breakpoints[MAX_BREAKPOINTS];
Watch watches[MAX_WATCHES];
uint16_t watch_count;
bool mbox_nerom;
bool run_permission = true;  // the machine starts running, as after Run
StepOverTarget step_over_target;
uint32_t fired_breakpoint_id;
uint8_t fired_breakpoint_type;

namespace {

// Real physical addresses are 0 or more, so this marks a lookup not made yet. The first entry that
// needs the address makes it and later entries in the same scan reuse it.
constexpr int32_t NOT_COMPUTED = -2;
uint32_t next_breakpoint_id = 1;

// Needs i below breakpoint_count, or the unsigned length of the move would wrap. The condition is
// freed first because the move overwrites its pointer. With 5 entries and i = 1, entries 2 to 4
// slide down to 1 to 3.
void erase_breakpoint(unsigned i) {
    free_break_condition(breakpoints[i].condition);
    std::memmove(&breakpoints[i], &breakpoints[i + 1], (breakpoint_count - i - 1) * sizeof(Breakpoint));
    --breakpoint_count;
}

// Appends an entry with the given number, unless the table is full; its index or -1.
int append_breakpoint(uint32_t address, uint8_t type, uint16_t value, uint32_t id) {
    if (breakpoint_count >= MAX_BREAKPOINTS) return -1;
    Breakpoint& bp = breakpoints[breakpoint_count];
    // Overwrites the whole slot, resetting hits and the condition pointer. Nothing is freed here:
    // a slot at or past the count may still hold an old pointer, but that condition was already
    // freed or moved down with its entry.
    bp = Breakpoint{address, type, value};
    bp.id = id;
    return breakpoint_count++;
}

// An entry matched: its condition, where it has one, decides whether it fires. In line:
// a breakpoint whose false condition is met at every instruction costs its evaluation
// and little more.
ZX_ALWAYS_INLINE bool fire(Breakpoint& bp) {
    if (bp.condition && !break_condition_holds(*bp.condition)) return false;
    ++bp.hits;
    // Later entries that fire do not replace the first one reported. Temporary entries have id 0
    // and are not reported.
    if (!fired_breakpoint_id && bp.id) {
        fired_breakpoint_id = bp.id;
        fired_breakpoint_type = bp.type;
    }
    break_flag = true;
    return true;
}

// The mask drops the physical bit but keeps the disabled one: 41h becomes 01h and passes, 81h
// stays 81h and fails.
bool is_exec(const Breakpoint& bp) { return (bp.type & (BP_KIND_MASK | BP_DISABLED)) == BP_EXEC; }

// The data tests: the first entry of either type whose address matches and whose value
// condition holds sets break_flag. The physical address is looked up only when needed.
void data_test(uint8_t logical_type, uint8_t physical_type, uint16_t a, uint8_t v) {
    int32_t physical = NOT_COMPUTED;
    for (unsigned i = 0; i < breakpoint_count; ++i) {
        Breakpoint& bp = breakpoints[i];
        bool match;
        // The whole type byte is compared, so a disabled entry (82h instead of 02h) matches
        // neither type and is skipped.
        if (bp.type == logical_type) {
            match = (bp.address & 0xFFFFu) == a;
        } else if (bp.type == physical_type) {
            if (physical == NOT_COMPUTED) physical = logical_to_physical(a);
            match = physical >= 0 && bp.address == static_cast<uint32_t>(physical);
        } else {
            continue;
        }
        // An entry whose condition is false does not end the scan, so a later entry for the same
        // address can still fire.
        if (match && (bp.value == BP_ANY_VALUE || (bp.value & 0xFFu) == v) && fire(bp)) return;
    }
}

void register_test(uint8_t type, uint8_t r, uint8_t v) {
    for (unsigned i = 0; i < breakpoint_count; ++i) {
        Breakpoint& bp = breakpoints[i];
        if (bp.type == type && (bp.address & 0xFFFFu) == r && (bp.value == BP_ANY_VALUE || (bp.value & 0xFFu) == v) &&
            fire(bp))
            return;
    }
}

// Kind 1 compares physical addresses, so code in another bank at the same logical address does not
// count as the arrival. A negative physical means pc has none.
bool at_step_over_target(int32_t physical) {
    if (step_over_target.kind == 1) return physical >= 0 && step_over_target.address == static_cast<uint32_t>(physical);
    return step_over_target.address == pc;
}

uint8_t step_over_type() { return step_over_target.kind == 1 ? BP_EXEC_PHYSICAL : BP_EXEC; }

bool starts_with(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

// Needs out to hold a terminated string shorter than size. Text that does not fit is cut, leaving
// room for the final zero.
void append(char* out, std::size_t size, const char* s) {
    std::size_t n = std::strlen(out);
    while (*s && n + 1 < size) out[n++] = *s++;
    out[n] = 0;
}

}  // namespace

// ---- Breakpoint table ----

int add_breakpoint(uint32_t address, uint8_t type, uint16_t value, bool open_window, uint32_t id) {
    if (type == BP_FAULT || find_breakpoint(type, address) >= 0) return -1;
    if (open_window) host_open_breakpoint_window();
    const int index = append_breakpoint(address, type, value, id ? id : next_breakpoint_id);
    // The counter moves only when an entry was really added under its own number, so a full table
    // or a given id uses none up.
    if (index >= 0 && !id) ++next_breakpoint_id;
    update_step_hooks();
    host_refresh_debug_windows();
    return index;
}

int find_breakpoint(uint8_t type, uint32_t address) {
    for (unsigned i = 0; i < breakpoint_count; ++i)
        if (breakpoints[i].type == type && breakpoints[i].address == address) return static_cast<int>(i);
    return -1;
}

// Only the conditions and the count need care: the old entries stay in memory and are overwritten
// by later additions. The numbering goes on from where it was.
void clear_breakpoints() {
    for (unsigned i = 0; i < breakpoint_count; ++i) free_break_condition(breakpoints[i].condition);
    breakpoint_count = 0;
    update_step_hooks();
}

void restart_breakpoint_numbers() { next_breakpoint_id = 1; }

bool place_temporary_breakpoint(uint32_t address, uint8_t type) {
    if (find_breakpoint(type, address) >= 0) return false;
    // Number 0 marks the entry as temporary and takes nothing from the numbering the user sees. A
    // full table also gives false.
    const bool placed = append_breakpoint(address, type, BP_ANY_VALUE, 0) >= 0;
    update_step_hooks();
    return placed;
}

void remove_temporary_breakpoint(uint32_t address, uint8_t type) {
    const int i = find_breakpoint(type, address);
    // The id test protects a numbered entry of the same type and address.
    if (i >= 0 && breakpoints[i].id == 0) erase_breakpoint(static_cast<unsigned>(i));
    update_step_hooks();
}

void data_breakpoint_for(char prefix, bool write, uint32_t* address, uint8_t* type) {
    switch (prefix) {
        case 'p': *type = write ? BP_WRITE_PMEM : BP_READ_PMEM; break;
        case 'v': *type = write ? BP_WRITE_VRAM : BP_READ_VRAM; break;
        case 'b': *type = write ? BP_WRITE_BRAM : BP_READ_BRAM; break;
        case 'r':
            // The address is worked out once, with PS0 as it is now. With PS0 = 48h, register 3
            // becomes 4Bh; with PS0 = F8h, register 0Ah gives 102h, which wraps to 02h.
            if (*address >= 0x10) {
                *type = write ? BP_WRITE_REG : BP_READ_REG;
            } else {  // a working register: its byte of internal RAM in the current window
                *type = write ? BP_WRITE_MEM : BP_READ_MEM;
                *address = ((reg_file[PS0] & 0xF8u) + *address) & 0xFFu;
            }
            break;
        default: *type = write ? BP_WRITE_MEM : BP_READ_MEM; break;
    }
}

void remove_breakpoint(unsigned index) {
    if (index >= breakpoint_count) {
        host_message_box("Bad index while removing bp", "Error", BOX_OK | BOX_EXCLAMATION);
        return;
    }
    erase_breakpoint(index);
}

void remove_exec_breakpoint_at(uint16_t a) {
    int32_t physical = logical_to_physical(a);
    for (unsigned i = 0; i < breakpoint_count; ++i) {
        const Breakpoint& bp = breakpoints[i];
        // The kind mask drops the physical and disabled bits, so logical, physical and disabled
        // execution entries are all candidates.
        if ((bp.type & BP_KIND_MASK) != BP_EXEC) continue;
        if (bp.address == a || (physical >= 0 && bp.address == static_cast<uint32_t>(physical))) {
            erase_breakpoint(i);
            return;
        }
    }
}

bool has_exec_breakpoint(uint8_t kind, uint16_t address) {
    uint32_t wanted = address;
    if (kind == BP_EXEC_PHYSICAL) {
        int32_t physical = logical_to_physical(address);
        if (physical < 0) return false;
        wanted = static_cast<uint32_t>(physical);
    }
    for (unsigned i = 0; i < breakpoint_count; ++i)
        if (breakpoints[i].address == wanted) return true;
    return false;
}

void breakpoint_address_text(char* out, std::size_t size, const Breakpoint& bp) {
    // The format functions are given no size, so they write to a local buffer first and snprintf
    // cuts the result to the caller's.
    char s[20];
    unsigned kind = bp.type & BP_KIND_MASK;
    if ((bp.type & BP_PHYSICAL) || (kind >= BP_READ_BRAM && kind <= BP_WRITE_PMEM)) format_long(s, bp.address);
    else format_address(s, static_cast<uint16_t>(bp.address));
    std::snprintf(out, size, "%s", s);
}

void breakpoint_conditions_text(char* out, std::size_t size, const Breakpoint& bp) {
    // Indexed by kind, so the order must follow BreakpointType. The trailing spaces separate the
    // text from the value: type 82h with BP_ANY_VALUE gives "(Disabled) RD MEM (any)".
    static const char* const kinds[12] = {"FAULT (0)", "EXE",      "RD MEM ",  "WR MEM ", "RD VRAM ", "WR VRAM ",
                                          "RD REG ",   "WR REG ", "RD BRAM ", "WR BRAM ", "RD PMEM ", "WR PMEM "};
    // With no room at all, even the terminator written next would be out of bounds.
    if (size == 0) return;
    out[0] = 0;
    unsigned kind = bp.type & BP_KIND_MASK;
    if (bp.type & BP_DISABLED) append(out, size, "(Disabled) ");
    append(out, size, kind < 12 ? kinds[kind] : "UNDEFINED");
    if (kind == BP_EXEC && (bp.type & BP_PHYSICAL)) append(out, size, " PHYSICAL");
    if (kind >= BP_READ_MEM && kind <= BP_WRITE_PMEM) {
        char v[12];
        append(out, size, bp.value == BP_ANY_VALUE ? "(any)" : format_byte(v, bp.value & 0xFFu));
    }
}

// ---- The tests ----

void test_exec_breakpoints() {
    int32_t physical = NOT_COMPUTED;
    // Unlike the data tests, this scan goes on after an entry fires, so each matching entry counts
    // its hit. The index is advanced at the bottom because a removal can bring a new entry into
    // the current slot.
    for (unsigned i = 0; i < breakpoint_count;) {
        Breakpoint& bp = breakpoints[i];
        bool match = false;
        if (is_exec(bp)) {
            if (bp.type & BP_PHYSICAL) {
                if (physical == NOT_COMPUTED) physical = logical_to_physical(pc);
                match = physical >= 0 && bp.address == static_cast<uint32_t>(physical);
            } else {
                match = (bp.address & 0xFFFFu) == pc;
            }
        }
        if (match && fire(bp)) {
            // wait_at_stop waits only while this is clear.
            run_permission = false;
            // Checked for whichever entry fired, so a breakpoint of the user's at the same place
            // also completes the Step Over.
            if (step_over_target.active) {
                // Still not looked up when only logical entries have been compared so far.
                if (physical == NOT_COMPUTED) physical = logical_to_physical(pc);
                if (at_step_over_target(physical)) {
                    // Step Over has arrived: take away only the breakpoint it placed itself.
                    step_over_target.active = false;
                    int removed =
                        step_over_target.added ? find_breakpoint(step_over_type(), step_over_target.address) : -1;
                    if (removed >= 0) {
                        erase_breakpoint(static_cast<unsigned>(removed));
                        // If i = 3 and entry 1 is removed, the old entry 4 is now at 3, so 3 must
                        // be looked at again. A removal above i leaves entry i in place, and the
                        // scan advances as usual.
                        if (removed <= static_cast<int>(i)) continue;  // entry i now holds the next one
                    }
                }
            }
        }
        ++i;
    }
}

void test_mem_read_breakpoints(uint16_t a, uint8_t v) { data_test(BP_READ_MEM, BP_READ_PMEM, a, v); }
void test_mem_write_breakpoints(uint16_t a, uint8_t v) { data_test(BP_WRITE_MEM, BP_WRITE_PMEM, a, v); }
void test_reg_read_breakpoints(uint8_t r, uint8_t v) { register_test(BP_READ_REG, r, v); }
void test_reg_write_breakpoints(uint8_t r, uint8_t v) { register_test(BP_WRITE_REG, r, v); }

// ---- Watches ----

void add_watch(uint8_t type, uint32_t address) {
    // Opened before the range checks, so the window appears even when the watch is refused.
    host_open_watch_window();
    if (type == WATCH_REG && address > 127) {
        host_message_box("Reg file must be 0 to 127", "Error", BOX_OK | BOX_EXCLAMATION);
        return;
    }
    if (type == WATCH_VRAM && address > 16383) {
        host_message_box("Video mem must be 0 to 16383", "Error", BOX_OK | BOX_EXCLAMATION);
        return;
    }
    // A full list drops the watch without a message. Duplicates are accepted.
    if (watch_count < MAX_WATCHES) watches[watch_count++] = {address, type};
}

void remove_watch(unsigned index) {
    if (index >= watch_count) {
        host_message_box("Bad index while removing watch", "Error", BOX_OK | BOX_EXCLAMATION);
        return;
    }
    std::memmove(&watches[index], &watches[index + 1], (watch_count - index - 1) * sizeof(Watch));
    --watch_count;
}

void watch_line_text(char* out, std::size_t size, const Watch& w) {
    char a[20], v[12];
    switch (w.type) {
        case WATCH_REG: {
            uint8_t r = static_cast<uint8_t>(w.address);
            std::snprintf(out, size, "R:%s=%s ", format_register_operand(a, r), format_byte(v, peek_reg_space(r)));
            break;
        }
        case WATCH_LOGICAL: {
            uint16_t l = static_cast<uint16_t>(w.address);
            std::snprintf(out, size, "L:[%s]=%s ", format_address(a, l), format_byte(v, cpu_read(l)));
            break;
        }
        case WATCH_VRAM: {
            uint32_t o = w.address & 0x3FFFu;
            std::snprintf(out, size, "V:[%s]=%s", format_word(a, o), format_byte(v, VIDEO_RAM[o]));
            break;
        }
        case WATCH_PHYSICAL:
            // The text shows the stored address in full, but the read keeps its low 21 bits:
            // 200005h is printed whole and read at 000005h. The BRAM case below does the same with
            // 17 bits.
            std::snprintf(out, size, "P:[%s]=%s", format_long(a, w.address),
                          format_byte(v, read_physical(w.address & 0x1FFFFFu)));
            break;
        case WATCH_BRAM:
            std::snprintf(out, size, "B:[%s]=%s", format_long(a, w.address), format_byte(v, BRAM[w.address & 0x1FFFFu]));
            break;
        default:
            if (size) out[0] = 0;
            break;
    }
}

// ---- Debug messages ----

std::string debug_mbox_text(int kind, uint16_t a) {
    const char* what = kind == MBOX_WRITE_ROM             ? "Write to ROM address: "
                       : kind == MBOX_ILLEGAL_INSTRUCTION ? "Illegal instruction at: "
                                                          : nullptr;
    if (!what) return "";
    char w[12], l[12], text[80];
    std::snprintf(text, sizeof text, "%s%s (%s)", what, format_word(w, a), format_long(l, a));
    return text;
}

void show_debug_mbox(int kind, uint16_t a) {
    const std::string text = debug_mbox_text(kind, a);
    // A kind without a text neither stops the machine nor opens a box.
    if (text.empty()) return;
    break_flag = true;
    update_step_hooks();
    host_message_box(text.c_str(), "Debug MBOX", BOX_OK | BOX_EXCLAMATION);
}

// ---- Run control ----

void wait_at_stop() {
    host_show_stop();
    // A quit while stopped must end the wait, or the program could never close.
    while (!run_permission && !quit_requested) {
        // Pumping can run a button's handler, so both flags are tested again before sleeping;
        // otherwise a Run just pressed would wait out the sleep.
        if (host_pump_messages()) quit_requested = true;
        else if (!run_permission && !quit_requested) host_wait(10);  // a stopped machine does not spin; a message wakes it
    }
    if (break_flag) run_permission = false;  // a Step runs exactly one instruction
}

// break_flag stays set from the stop, which makes wait_at_stop withdraw the permission again as it
// returns. debugger_run clears the flag, so there the permission lasts.
void debugger_step() { run_permission = true; }

void debugger_run() {
    break_flag = false;
    run_permission = true;
}

void debugger_stop() {
    break_flag = true;
    update_step_hooks();
}

// Step Over runs over calls ("CAL...") and over backward bit branches, branches and
// loops, whose last byte (the displacement) is negative.
bool step_over_wanted(uint8_t* length) {
    disasm_line line;
    uint8_t n = 1;
    // Looking at the instruction must not set off the user's read breakpoints, so the disassembler
    // works inside without_breakpoints.
    without_breakpoints([&] { disassemble(pc, line, n); });
    if (length) *length = n;
    if (starts_with(line.text, "CAL")) return true;
    // For a two-byte branch at 0100h the byte at 0101h decides: FBh is -5, a loop to run out; 05h
    // jumps forward and is stepped, since a taken branch would skip the breakpoint behind it.
    if (starts_with(line.text, "BB") || starts_with(line.text, "BR") || starts_with(line.text, "DBNZ"))
        return cpu_read(static_cast<uint16_t>(pc + n - 1)) >= 0x80;
    return false;
}

void debugger_step_over() {
    uint8_t length;
    if (!step_over_wanted(&length)) return debugger_step();
    step_over_run(length);
}

void step_over_run(uint8_t length) {
    uint16_t next = static_cast<uint16_t>(pc + length);
    // The physical address is preferred because the call may map another bank at the logical one.
    // Without one, the target falls back to kind 2, the logical address.
    int32_t physical = logical_to_physical(next);
    step_over_target.active = true;
    step_over_target.kind = physical >= 0 ? 1 : 2;
    step_over_target.address = physical >= 0 ? static_cast<uint32_t>(physical) : next;
    // Depends on the kind set just above, as do the arrival test and cancel_step_over later.
    const uint8_t type = step_over_type();
    if (find_breakpoint(type, step_over_target.address) < 0) {
        step_over_target.added = place_temporary_breakpoint(step_over_target.address, type);
        host_refresh_debug_windows();
    }
    debugger_run();
}

void cancel_step_over() {
    // The target must still be unchanged here, since its address and kind are what find the entry
    // again.
    if (step_over_target.active && step_over_target.added)
        remove_temporary_breakpoint(step_over_target.address, step_over_type());
    step_over_target.active = false;
}
