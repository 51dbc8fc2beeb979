#include "debugger/listing.h"

#include <cstdio>

#include "core/file_io.h"
#include "debugger/disasm.h"

const char* const DISASM_UNKNOWN_TEXT = "??????????????";
const char* const DISASM_CANT_TEXT = "!!!!! Can't !!!!!";

namespace {

uint8_t length_at(uint16_t a) {
    disasm_line line;
    uint8_t length = 1;
    disassemble(a, line, length);
    return length;
}

}  // namespace

void layout_disasm_rows(uint16_t address, int fit, DisasmRows& out) {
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
        for (uint16_t s = static_cast<uint16_t>(address - 80); s != address; s = static_cast<uint16_t>(s + 1)) {
            uint16_t p = s;
            for (int k = 0; k < count; ++k) {
                run[k] = p;
                if (p == address) {
                    for (int r = 0; r < centre; ++r) {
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

bool write_disassembly(const char* name, uint32_t start, uint32_t end) {
    if (end <= start) return true;
    if (end > 0x10000) end = 0x10000;
    // Written whole or not at all: a failed listing leaves the file it would replace.
    StagedFile file;
    if (!file.open(name, true)) return false;
    std::FILE* f = file.file();
    without_breakpoints([&] {
        char row[4 * DISASM_FIELD_SIZE];
        for (uint32_t a = start; a < end;) {
            disasm_line line;
            uint8_t length = 1;
            disassemble(static_cast<uint16_t>(a), line, length);
            format_disasm_row(row, sizeof row, line, false);
            std::fprintf(f, "%s\n", row);
            a += length;
        }
    });
    return file.close();
}
