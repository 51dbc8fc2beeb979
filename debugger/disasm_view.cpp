/*
 * Builds the rows of the disassembly list and carries out the commands given on it.
 * build_disasm_view lays out rows around an address, disassembles those that hold an instruction
 * with breakpoints held off, then adds the icons once the breakpoint table counts again. Scrolling
 * and the address box only work out a new address, which the caller has to store and rebuild from.
 * Commands that change the machine or its breakpoints end by refreshing the debug windows, and
 * file commands report failure in a message box and through their return value.
 */
#include "debugger/disasm_view.h"
#include "debugger/listing.h"

#include <cstdio>
#include <cstring>

#include "core/host.h"
#include "core/loaders.h"
#include "core/machine.h"
#include "core/startup.h"
#include "cpu/cpu.h"
#include "debugger/breakpoints.h"
#include "debugger/debug_host.h"
#include "debugger/format.h"
#include "debugger/script.h"
#include "debugger/symbols.h"
#include "debugger/trace.h"
#include "sound/sound.h"
#include "core/history.h"

uint16_t view_address = RESET_PC;
bool view_pc = true;

void disasm_view_at_stop() {
    if (view_pc) view_address = pc;
}

namespace {

constexpr unsigned ERROR_BOX = BOX_OK | BOX_EXCLAMATION;

// Cuts text that is too long and still ends it with a zero; with size 0, out is not touched.
void copy_text(char* out, std::size_t size, const char* text) {
    if (!size) return;
    std::snprintf(out, size, "%s", text);
}

// The name is passed as an argument, so a percent sign in it is printed as it stands. A null name
// prints as nothing.
void failure_box(const char* format, const char* name, const char* caption) {
    char text[600];  // a 500-character file name and the message
    std::snprintf(text, sizeof text, format, name ? name : "");
    host_message_box(text, caption, ERROR_BOX);
}

void fill_row(DisasmViewRow& row, const DisasmRow& source) {
    // Clearing first leaves the other columns of a placeholder row empty and its icon ROW_PLAIN,
    // as build_disasm_view sets icons only on instruction rows.
    row = {};
    row.has_address = source.kind == DisasmRow::INSTRUCTION;
    row.address = source.address;
    if (!row.has_address) {
        copy_text(row.dis, sizeof row.dis, source.kind == DisasmRow::UNKNOWN ? DISASM_UNKNOWN_TEXT : DISASM_CANT_TEXT);
        return;
    }
    disasm_line line;
    uint8_t length;
    disassemble(row.address, line, length);
    copy_text(row.addr, sizeof row.addr, line.address);
    physical_column_text(row.paddr, sizeof row.paddr, line, row.address);
    copy_text(row.opcodes, sizeof row.opcodes, line.bytes);
    copy_text(row.dis, sizeof row.dis, line.text);
    copy_text(row.extra, sizeof row.extra, line.values);
}

}  // namespace

// ---- Rows ----

void build_disasm_view(uint16_t address, int fit, DisasmView& view) {
    DisasmRows layout;
    layout_disasm_rows(address, fit, layout);
    view.count = layout.count;
    view.centre = layout.centre;
    without_breakpoints([&] {
        for (int r = 0; r < layout.count; ++r) fill_row(view.rows[r], layout.rows[r]);
    });
    // The icons look at the breakpoint table, which is empty while the reads are held.
    for (int r = 0; r < layout.count; ++r)
        if (view.rows[r].has_address) view.rows[r].image = row_image(view.rows[r].address);
}

bool row_has_breakpoint(uint16_t address) {
    return has_exec_breakpoint(BP_EXEC, address) || has_exec_breakpoint(BP_EXEC_PHYSICAL, address);
}

int row_image(uint16_t address) {
    // The icon numbers work as bits: a row at pc with a breakpoint gives 1 | 2 = 3,
    // ROW_PC_BREAKPOINT.
    return (address == pc ? ROW_PC : ROW_PLAIN) | (row_has_breakpoint(address) ? ROW_BREAKPOINT : ROW_PLAIN);
}

void physical_column_text(char* out, std::size_t size, const disasm_line& line, uint16_t address) {
    const int32_t physical = logical_to_physical(address);
    // A negative result means the address has no physical counterpart, so the symbol is looked up
    // by the logical address.
    const uint32_t key = physical >= 0 ? static_cast<uint32_t>(physical) : address;
    char name[SYMBOL_NAME_SIZE];
    if (find_symbol(key, name)) copy_text(out, size, name);
    else copy_text(out, size, line.physical[0] ? line.physical : line.address);
}

// ---- Scroll bar ----

int disasm_scroll_position(uint16_t address) { return address / 32; }

bool disasm_scroll(DisasmScroll action, int p, int thumb, const DisasmView& view, uint16_t* address) {
    const int c = view.centre;
    switch (action) {
        case SCROLL_LINE_UP:
            // Stepping to the start of the row above keeps the list aligned on instructions. The
            // one-byte fallback wraps, so 0000h goes to FFFFh.
            if (c >= 1 && view.rows[c - 1].has_address) *address = view.rows[c - 1].address;
            else *address = static_cast<uint16_t>(*address - 1);
            return true;
        case SCROLL_LINE_DOWN:
            if (c + 1 >= view.count) return false;
            *address = view.rows[c + 1].address;
            return true;
        case SCROLL_PAGE_UP:
            // Paging starts from the scroll position, not the exact address, so it lands on a
            // multiple of 32: 1025h is position 129, and a page up gives 128 * 32 = 1000h.
            if (p == 0) return false;
            *address = static_cast<uint16_t>((p - 1) * 32);
            return true;
        case SCROLL_PAGE_DOWN:
            // A position computed from a 16-bit address is at most 65535 / 32 = 2047, one below
            // the end of the range.
            if (p == DISASM_SCROLL_RANGE) return false;
            *address = static_cast<uint16_t>((p + 1) * 32);  // from the last page on to 0000h
            return true;
        case SCROLL_THUMB:
            *address = static_cast<uint16_t>(thumb * 32);
            return true;
    }
    return false;
}

// ---- The address edit box ----

uint16_t typed_view_address(const char* text, uint16_t remembered) {
    if (!text || !text[0]) return remembered;
    // The cast drops higher digits: 12345h becomes 2345h.
    return static_cast<uint16_t>(parse_number(text));
}

// ---- Greyed and enabled ----

DisasmWindowStates disasm_window_states(bool log_options_open, bool prefs_open) {
    // In each on/off pair the enabled item is the one that would change the setting, so exactly
    // one of the two is enabled.
    DisasmWindowStates s;
    s.run = break_flag;
    s.stop = !break_flag;
    s.step_back = s.run_back = break_flag && history_active;
    s.bram_on = !bram_enabled;
    s.bram_off = bram_enabled;
    s.hex = !hex_display;
    s.decimal = hex_display;
    s.rf_labels_on = !rf_labels;
    s.rf_labels_off = rf_labels;
    s.symbols_on = !use_symbols;
    s.symbols_off = use_symbols;
    s.data_as_db = !disasm_data_as_db;
    s.data_as_code = disasm_data_as_db;
    const bool open = trace_file != nullptr;
    s.create_log = !log_options_open && !open;
    s.close_log = !log_options_open && open;
    s.preferences = !prefs_open;
    // While View PC is on, the next stop overwrites view_address with pc, so a typed address would
    // not last.
    s.address_box = !view_pc;
    return s;
}

// ---- Context menu ----

void context_set_pc(uint16_t address) {
    history_machine_changed();
    pc = address;
    host_refresh_debug_windows();
}

void context_add_breakpoint(uint16_t address) {
    const int32_t physical = logical_to_physical(address);
    // A physical breakpoint stays with its byte when another bank is switched in at the same
    // logical address. row_has_breakpoint tests both kinds, so the icon appears either way.
    if (physical < 0) add_breakpoint(address, BP_EXEC, BP_ANY_VALUE, true);
    else add_breakpoint(static_cast<uint32_t>(physical), BP_EXEC_PHYSICAL, BP_ANY_VALUE, true);
    host_refresh_debug_windows();
}

void context_remove_breakpoint(uint16_t address) {
    remove_exec_breakpoint_at(address);
    host_refresh_debug_windows();
}

// ---- Buttons and menu commands ----

void debugger_reset() {
    std::memset(EXTERNAL_RAM, 0, EXTERNAL_RAM_SIZE);
    std::memset(INTERNAL_RAM, 0, INTERNAL_RAM_SIZE);
    // RAM is cleared before the reset, so anything the reset writes there survives; pc is set
    // afterwards, so RESET_PC holds whatever the reset left in it.
    machine_reset();
    sound_silence(0, 16 * samples_per_frame);
    pc = RESET_PC;
    view_address = RESET_PC;
    host_refresh_debug_windows();
}

bool debugger_load_bin(const char* name, const char* offset_text) {
    // The offset is passed on without the 16-bit cut that typed_view_address makes, as it is a
    // physical one.
    const bool ok = load_binary_file(name, parse_number(offset_text));
    if (!ok) failure_box("BIN file error! : %s", name, "...");
    host_refresh_debug_windows();
    return ok;
}

bool debugger_load_hex(const char* name, const char* offset_text) {
    const bool ok = load_hex_file(name, parse_number(offset_text));
    if (!ok) failure_box("Hex file error! : %s", name, "...");
    host_refresh_debug_windows();
    return ok;
}

bool debugger_load_script(const char* name) {
    const bool ok = run_script_file(name);
    if (!ok) failure_box("Script file error! : %s", name, "...");
    host_refresh_debug_windows();
    return ok;
}

void disasm_to_file_range(const char* start_text, const char* end_text, uint32_t* start, uint32_t* end) {
    *start = parse_number(start_text);
    *end = parse_number(end_text);
}

bool debugger_disasm_to_file(const char* name, const char* start_text, const char* end_text) {
    uint32_t start, end;
    disasm_to_file_range(start_text, end_text, &start, &end);
    // Data bytes are listed as DB rows or as code according to the same setting that the
    // data_as_db and data_as_code menu items show.
    if (write_disassembly(name, start, end, disasm_data_as_db)) return true;
    failure_box("Disasm file error! : %s", name, "Error");
    return false;
}

bool debugger_open_log(const char* name) {
    if (open_trace(name)) return true;
    failure_box("LOG file error! : %s", name, "...");
    return false;
}

// Uses only the addresses of the view and disassembles each again, so operand values are those at
// the time of copying, not those on display.
void clipboard_text(const DisasmView& view, char* out, std::size_t size) {
    if (!size) return;
    out[0] = 0;
    std::size_t used = 0;
    without_breakpoints([&] {
        // Four fields of at most 79 characters, the separator, a possible blank and the final zero
        // come to 321 bytes, within the 336 here.
        char row[4 * DISASM_FIELD_SIZE + 16];
        for (int r = 0; r < view.count; ++r) {
            if (!view.rows[r].has_address) continue;
            disasm_line line;
            uint8_t length;
            disassemble(view.rows[r].address, line, length);
            format_disasm_row(row, sizeof row, line, true);
            const int n = std::snprintf(out + used, size - used, "%s\r\n", row);
            // snprintf returns the length it wanted to write, without the final zero. With 40
            // bytes left, a 38-character row plus its line end gives n = 40, which has no room for
            // the zero and counts as not fitting.
            if (n < 0 || static_cast<std::size_t>(n) >= size - used) {
                out[used] = 0;  // a row that does not fit whole is left out
                // Leaves only the lambda, so without_breakpoints still restores breakpoint_count.
                // Later rows are not tried, even shorter ones.
                return;
            }
            used += static_cast<std::size_t>(n);
        }
    });
}
