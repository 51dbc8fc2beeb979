// The disassembly window's rows around an address and the "Disasm To File" listing:
// the parts of the window that need no window.
#pragma once
#include <cstdint>
#include <string>

constexpr int MAX_DISASM_ROWS = 40;

struct DisasmRow {
    enum Kind : uint8_t { INSTRUCTION, UNKNOWN, CANT } kind;  // UNKNOWN / CANT: a row above
    uint16_t address;                                         // the centre with no instruction
};
struct DisasmRows {
    int count;   // R: 4 to 40
    int centre;  // C: the row that shows the address
    DisasmRow rows[MAX_DISASM_ROWS];
};

// The texts of the instruction column of the UNKNOWN and CANT rows.
extern const char* const DISASM_UNKNOWN_TEXT;  // "??????????????"
extern const char* const DISASM_CANT_TEXT;     // "!!!!! Can't !!!!!"

// Rows for a list with room for `fit` rows and the address in the centre row. The rows
// above the centre are found by disassembling forward from 80 bytes before the address
// until a run of instructions meets it. Reads fire no breakpoint.
void layout_disasm_rows(uint16_t address, int fit, DisasmRows& out);

// "%s : %s%-25s" lines from start while below end (at most 10000h), each with its line
// feed. With data_as_db, bytes that the code/data log knows as data only are shown as DB
// rows of up to four bytes (a run of them ends where a symbol names an address), not as
// instructions. The console's `disasm` and Disasm To File show this.
std::string disassembly_text(uint32_t start, uint32_t end, bool data_as_db);
// Writes disassembly_text into a file. Nothing is created when end <= start; false when
// the file cannot be written whole (the file it would replace then stays as it was).
bool write_disassembly(const char* name, uint32_t start, uint32_t end, bool data_as_db = false);
// Whether Disasm To File shows the log's data as DB rows ("Data As DB" of the disassembly
// window's Options menu).
extern bool disasm_data_as_db;
