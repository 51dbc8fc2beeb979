/*
 * Turns memory into disassembly text, either as rows laid out around an address or as a linear
 * listing that is returned as a string or saved to a file. Both move through memory by the length
 * that disassemble reports, and both run inside without_breakpoints. The file writer only stores
 * what the string builder returns.
 */
#include "debugger/listing.h"

#include <cstdio>

#include "core/file_io.h"
#include "debugger/code_data_log.h"
#include "debugger/disasm.h"
#include "debugger/symbols.h"

const char* const DISASM_UNKNOWN_TEXT = "??????????????";
const char* const DISASM_CANT_TEXT = "!!!!! Can't !!!!!";

namespace {

// Whether a symbol names logical address a.
bool has_symbol(uint16_t a) {
    // The key is the physical address where one exists; a negative result falls back to the
    // logical address.
    const int32_t physical = logical_to_physical(a);
    char name[SYMBOL_NAME_SIZE];
    return find_symbol(physical >= 0 ? static_cast<uint32_t>(physical) : a, name);
}

uint8_t length_at(uint16_t a) {
    disasm_line line;
    uint8_t length = 1;
    disassemble(a, line, length);
    return length;
}

}  // namespace

void layout_disasm_rows(uint16_t address, int fit, DisasmRows& out) {
    // The centre rounds down: room for 25 rows puts the address in row 12, and room for 2 still
    // gives 4 rows with the address in row 2.
    if (fit < 4) out.count = 4, out.centre = 2;
    else if (fit <= MAX_DISASM_ROWS) out.count = fit, out.centre = fit / 2;
    else out.count = MAX_DISASM_ROWS, out.centre = MAX_DISASM_ROWS / 2;
    const int count = out.count, centre = out.centre;

    without_breakpoints([&] {
        uint16_t a = address;
        for (int r = centre; r < count; ++r) {
            out.rows[r] = {DisasmRow::INSTRUCTION, a};
            a = static_cast<uint16_t>(a + length_at(a));
        }
        // Rows above: a run of `count` instructions from s that meets the address.
        uint16_t run[MAX_DISASM_ROWS];
        // Starts are tried from the farthest to the nearest, and the first run that lands exactly
        // on the address wins. With 4 rows and one-byte instructions that is address - 3, since
        // earlier starts run out of steps.
        for (uint16_t s = static_cast<uint16_t>(address - 80); s != address; s = static_cast<uint16_t>(s + 1)) {
            uint16_t p = s;
            for (int k = 0; k < count; ++k) {
                run[k] = p;
                if (p == address) {
                    for (int r = 0; r < centre; ++r) {
                        // run[k] is the address itself, so the rows above end at run[k - 1]. With
                        // k 1 and centre 2, i is -1 and then 0: one UNKNOWN row, then run[0].
                        int i = k - centre + r;
                        out.rows[r] = i < 0 ? DisasmRow{DisasmRow::UNKNOWN, 0} : DisasmRow{DisasmRow::INSTRUCTION, run[i]};
                    }
                    return;
                }
                p = static_cast<uint16_t>(p + length_at(p));
            }
        }
        for (int r = 0; r < centre; ++r) out.rows[r] = {DisasmRow::CANT, 0};
    });
}

bool disasm_data_as_db = false;

std::string disassembly_text(uint32_t start, uint32_t end, bool data_as_db) {
    std::string out;
    if (end > 0x10000) end = 0x10000;
    without_breakpoints([&] {
        char row[4 * DISASM_FIELD_SIZE];
        // The counter is wider than 16 bits so that it can reach 10000h and end the loop instead
        // of wrapping to 0.
        for (uint32_t a = start; a < end;) {
            disasm_line line;
            uint8_t length = 1;
            if (data_as_db && logged_as_data_only(static_cast<uint16_t>(a))) {
                // A run of data bytes, four to a row, up to the next named address.
                unsigned count = 1;
                // Only the bytes after the first are tested for a name, as a named byte may begin
                // a row. Six data bytes from 4000h with a name at 4002h give rows of two and four.
                while (count < 4 && a + count < end && logged_as_data_only(static_cast<uint16_t>(a + count)) &&
                       !has_symbol(static_cast<uint16_t>(a + count)))
                    ++count;
                data_row(static_cast<uint16_t>(a), count, line);
                length = static_cast<uint8_t>(count);
            } else {
                disassemble(static_cast<uint16_t>(a), line, length);
            }
            format_disasm_row(row, sizeof row, line, false);
            out += row;
            out += '\n';
            a += length;
        }
    });
    return out;
}

bool write_disassembly(const char* name, uint32_t start, uint32_t end, bool data_as_db) {
    if (end <= start) return true;
    // Written whole or not at all: a failed listing leaves the file it would replace.
    const std::string text = disassembly_text(start, end, data_as_db);
    StagedFile file;
    return file.open(name, true) && file.write(text.data(), text.size()) && file.close();
}
