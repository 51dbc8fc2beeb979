/*
 * Keeps one text log of events in the emulated machine. open_trace stages the file and publishes
 * it through trace_file; the write functions format an event and hand the line to trace_write,
 * which drops it while trace_file is null. end_trace clears trace_file before the staged file
 * moves to the caller, so no later event reaches a log that has been given away.
 */
#include "debugger/trace.h"

#include <cstring>
#include <string>
#include <utility>

#include "core/interrupts.h"
#include "core/registers.h"
#include "cpu/cpu.h"
#include "debugger/disasm.h"
#include "debugger/format.h"

namespace {

std::string open_name;
StagedFile staged;  // the log until it is closed: a temporary file beside its name

// Opcodes whose text can begin with "CAL" or "RET": CALL, CALL through a pair or a
// vector, CALS and RET. Everything else is skipped without disassembling it.
bool may_call_or_return(uint8_t opcode) {
    // The mask accepts E0h to EFh. A needless match costs one disassembly, but an opcode left out
    // here would never be logged under TRACE_CALLS.
    return opcode == 0x49 || opcode == 0x3F || (opcode & 0xF0) == 0xE0 || opcode == 0xF8;
}

// The blitter's transfer kinds by DMC bits 2-1.
const char* const kind_names[4] = {"VRAM->VRAM", "ROM->VRAM", "EXT RAM->VRAM", "VRAM->EXT RAM"};

}  // namespace

bool open_trace(const char* name) {
    // Runs before the name is tested, so a null or unusable name still ends the trace that was
    // open.
    close_trace();
    if (!name || !staged.open(name, true)) return false;
    trace_file = staged.file();
    update_step_hooks();
    open_name = name;
    return true;
}

StagedFile end_trace() {
    trace_file = nullptr;
    update_step_hooks();
    open_name.clear();
    return std::move(staged);
}

bool close_trace() {
    if (!trace_file) return true;
    return end_trace().close();
}

const char* trace_name() { return open_name.c_str(); }

void trace_write(const char* text) {
    if (!trace_file) return;
    std::fputs(text, trace_file);
    std::fputc('\n', trace_file);
}

void write_instruction_line() {
    if (!trace_file) return;
    bool all = trace_options & TRACE_ALL;
    // Filters on the raw opcode before the costly disassembly: pc 1035h reads page 1 at offset
    // 035h.
    if (!all && !((trace_options & TRACE_CALLS) && may_call_or_return(read_pages[pc >> 12][pc & 0x0FFF]))) return;
    disasm_line line;
    uint8_t length;
    without_breakpoints([&] { disassemble(pc, line, length); });
    // The opcode test only narrows the candidates; the disassembled text decides.
    if (!all && std::strncmp(line.text, "CAL", 3) != 0 && std::strncmp(line.text, "RET", 3) != 0) return;
    char row[4 * DISASM_FIELD_SIZE + 16];
    format_disasm_row(row, sizeof row, line, true);
    trace_write(row);
}

void write_interrupt_line(int n) {
    if (!tracing(TRACE_INT) || n < 0 || n > 15) return;
    const InterruptSource& source = interrupt_sources[n];
    // The handler address as the entry reads it: low byte at vector + 1 first.
    unsigned low = cpu_read(static_cast<uint16_t>(source.vector + 1));
    // With 10h at the vector and 38h after it, the handler is 1038h.
    unsigned high = cpu_read(source.vector);
    char vector[20], handler[12], row[96];
    std::snprintf(row, sizeof row, "%s%.30s [%s]=%s ", n >= 14 ? "NMI: " : "INT: ", source.name,
                  format_address(vector, source.vector), format_word(handler, (high << 8) | low));
    trace_write(row);
}

void write_uart_line(const char* before, uint8_t v, const char* after) {
    char number[16];
    char line[48];
    std::snprintf(line, sizeof line, "%s%s%s", before, format_byte(number, v), after);
    trace_write(line);
}

char* dma_trace_text(char* out, std::size_t size) {
    const uint8_t dmc = reg_file[DMC];
    // One buffer per number, because all nine strings must still be intact when snprintf reads
    // them.
    char n[9][12];
    // DMC 03h selects kind 1 and sets bit 0, giving "ROM->VRAM (..O)". DMDX and DMDY hold the size
    // less one, so 0Fh is logged as 10h.
    std::snprintf(out, size, "DMA: %s (%c%c%c) Src:%s,%s->Dst:%s,%s Size:%s,%s DMPL:%s DMBR:%s DMVP:%s",
                  kind_names[(dmc >> 1) & 3], (dmc & 0x08) ? 'X' : '.', (dmc & 0x10) ? 'Y' : '.',
                  (dmc & 0x01) ? 'O' : 'C', format_byte(n[0], reg_file[DMX1]), format_byte(n[1], reg_file[DMY1]),
                  format_byte(n[2], reg_file[DMX2]), format_byte(n[3], reg_file[DMY2]),
                  format_byte(n[4], reg_file[DMDX] + 1u), format_byte(n[5], reg_file[DMDY] + 1u),
                  format_byte(n[6], reg_file[DMPL]), format_byte(n[7], reg_file[DMBR]),
                  format_byte(n[8], reg_file[DMVP]));
    return out;
}

void write_dma_line() {
    char line[128];
    trace_write(dma_trace_text(line, sizeof line));
}

// On false, bits may already hold the words before the bad one: "dma,foo" leaves TRACE_DMA set.
bool parse_trace_options(const std::string& list, uint8_t* bits) {
    *bits = 0;
    std::size_t start = 0;
    // The test includes the end of the list, so "dma," yields a last empty word and is refused, as
    // is an empty list.
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        std::string word = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // TRACE_CALLS is not needed here, since write_instruction_line skips the call filter under
        // TRACE_ALL.
        if (word == "all") *bits |= TRACE_ALL | TRACE_DMA | TRACE_INT | TRACE_UART;
        else if (word == "calls") *bits |= TRACE_CALLS;
        else if (word == "dma") *bits |= TRACE_DMA;
        else if (word == "int") *bits |= TRACE_INT;
        else if (word == "uart") *bits |= TRACE_UART;
        else return false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return *bits != 0;
}
