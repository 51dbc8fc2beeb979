// What the disassembly window shows and does, without the window: the texts and icons
// of its rows, its scroll bar arithmetic, which buttons and menu items are greyed, the
// typed address, the context menu, and the commands of its buttons and menu 103.
#pragma once
#include <cstddef>
#include <cstdint>

#include "debugger/disasm.h"
#include "debugger/listing.h"

// ---- The window's settings (kept in zentrix.ini) ----
// The address of the centre row.
extern uint16_t view_address;
// The window follows pc whenever the machine stops ("ViewPC", on by default).
extern bool view_pc;
// At a stop: the centre row becomes pc while View PC is on.
void disasm_view_at_stop();

// ---- Rows ----
// Icons of the image list, in its order.
enum RowImage { ROW_PLAIN = 0, ROW_PC = 1, ROW_BREAKPOINT = 2, ROW_PC_BREAKPOINT = 3 };

struct DisasmViewRow {
    bool has_address;  // false for the "??????????????" and "!!!!! Can't !!!!!" rows
    uint16_t address;
    int image;
    // The five columns: "Addr", "P.Addr", "Opcodes", "Dis", "Extra".
    char addr[DISASM_FIELD_SIZE];
    char paddr[DISASM_FIELD_SIZE];
    char opcodes[DISASM_FIELD_SIZE];
    char dis[DISASM_FIELD_SIZE];
    char extra[DISASM_FIELD_SIZE];
};
struct DisasmView {
    int count;   // 4 to 40
    int centre;  // the row of the address asked for
    DisasmViewRow rows[MAX_DISASM_ROWS];
};

// The rows for a list with room for `fit` rows around address. No breakpoint fires
// from the reads.
void build_disasm_view(uint16_t address, int fit, DisasmView& view);
// Whether an execution breakpoint (kind 01h or 41h) sits at a logical address: the
// breakpoint icon and the context menu's Add BP / Remove BP.
bool row_has_breakpoint(uint16_t address);
// ROW_PC and ROW_BREAKPOINT combined for a row at address.
int row_image(uint16_t address);
// The "P.Addr" column: the symbol of the row's physical address (or of its logical one
// outside the banked windows), else the physical field, else the address field.
void physical_column_text(char* out, std::size_t size, const disasm_line& line, uint16_t address);

// ---- Scroll bar: range 0-2048, position = view_address / 32 ----
constexpr int DISASM_SCROLL_RANGE = 2048;
int disasm_scroll_position(uint16_t address);
enum DisasmScroll { SCROLL_LINE_UP, SCROLL_LINE_DOWN, SCROLL_PAGE_UP, SCROLL_PAGE_DOWN, SCROLL_THUMB };
// The view address after a scroll-bar action at position p (thumb: the thumb's
// position), given the rows shown; false when the action changes nothing. A line up
// with no instruction above the centre row moves one byte back.
bool disasm_scroll(DisasmScroll action, int p, int thumb, const DisasmView& view, uint16_t* address);

// ---- The address edit box 1073 ----
// The typed number (low 16 bits), or the address remembered when the box got the
// focus if the text is empty.
uint16_t typed_view_address(const char* text, uint16_t remembered);

// ---- Greyed and enabled ----
struct DisasmWindowStates {
    bool run, stop;                       // buttons
    bool step_back, run_back;             // while stopped with a history to go back in
    bool bram_on, bram_off;               // menu items: the current state's item is greyed
    bool hex, decimal;
    bool rf_labels_on, rf_labels_off;
    bool symbols_on, symbols_off;
    bool data_as_db, data_as_code;  // Disasm To File: the log's data as DB rows, or as code
    bool create_log, close_log;           // both greyed while Log File Options is open
    bool preferences;                     // greyed while Prefs is open
    bool address_box;                     // the edit box 1073: only while View PC is off
};
DisasmWindowStates disasm_window_states(bool log_options_open, bool prefs_open);

// ---- Context menu 117 on a row ----
void context_set_pc(uint16_t address);
// Logical kind 01h outside the banked windows, else physical kind 41h; opens the
// breakpoint window.
void context_add_breakpoint(uint16_t address);
void context_remove_breakpoint(uint16_t address);

// ---- Buttons and menu commands (each refreshes the debug windows) ----
// Reset: clears external and internal RAM, resets the machine, silences the sound,
// pc and view_address = 1020h.
void debugger_reset();
// Load BIN / Load Hex at the typed physical offset; "BIN file error! : %s" or
// "Hex file error! : %s" (caption "...") on failure.
bool debugger_load_bin(const char* name, const char* offset_text);
bool debugger_load_hex(const char* name, const char* offset_text);
// Load Script: "Script file error! : %s" on failure.
bool debugger_load_script(const char* name);
// Disasm To File from the typed start and end (end limited to 10000h; nothing is
// created when end <= start). A file that cannot be written shows
// "Disasm file error! : %s" (caption "Error").
bool debugger_disasm_to_file(const char* name, const char* start_text, const char* end_text);
// The typed start and end as the listing takes them.
void disasm_to_file_range(const char* start_text, const char* end_text, uint32_t* start, uint32_t* end);
// The Log File Options dialog's OK after a file was chosen: opens the trace, or shows
// "LOG file error! : %s" (caption "...") and returns false.
bool debugger_open_log(const char* name);
// Copy: "%s : %s%-25s%s\r\n" for each row shown that holds an instruction, into out
// (size bytes, always terminated; rows that do not fit whole are left out).
void clipboard_text(const DisasmView& view, char* out, std::size_t size);
constexpr std::size_t CLIPBOARD_BLOCK_SIZE = 16 * 1024;
