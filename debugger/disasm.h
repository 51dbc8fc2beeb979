// The disassembler: one console instruction at a logical address as the debugger shows
// it (address, physical address, bytes, text and the current values of its operands).
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/machine.h"

constexpr std::size_t DISASM_FIELD_SIZE = 80;

struct disasm_line {
    char address[DISASM_FIELD_SIZE];   // logical address, word format
    char physical[DISASM_FIELD_SIZE];  // physical address (24-bit format) in 1000h-9FFFh, else empty
    char bytes[DISASM_FIELD_SIZE];     // four entries: the bytes, then "XXX"
    char text[DISASM_FIELD_SIZE];      // mnemonic and operands
    char values[DISASM_FIELD_SIZE];    // operand values, stack top, flags
    uint8_t length;                    // 1-4
};

// Reads the instruction bytes through read_pages (no breakpoint test, like a fetch);
// operand values are read as the CPU reads them, memory-read breakpoint tests included
// while breakpoints exist (callers that must not fire them hold breakpoint_count at 0).
// UARTR and UARTS are shown without the side effects of a program's read.
void disassemble(uint16_t address, disasm_line& line, uint8_t& length);

// A row of count (1-4) bytes at address shown as data: "DB 12h, 34h".
void data_row(uint16_t address, unsigned count, disasm_line& line);

// An address operand: the name of the symbol at its physical address (or at the
// logical address outside the banked windows), else the word format. out holds at
// least 20 bytes; returns out.
char* format_address(char* out, uint16_t address);

// A register-space operand R as the disassembly names it: the register's name right-
// aligned in 6 characters (rf_labels, 00h-7Fh), else a symbol, else "R" and the number.
// out holds at least 20 bytes; returns out.
char* format_register_operand(char* out, uint8_t r);
// The byte at register-space address r as an instruction reads it (working register,
// I/O register, internal RAM), but without the side effects of reading UARTR or UARTS.
uint8_t peek_reg_space(uint8_t r);

// "%s : %s%-25s%s" of address, bytes, text and values (values left out when
// with_values is false), as the trace log, the clipboard and listings show a line; a text
// of 25 characters or more is followed by one blank before the values.
constexpr std::size_t DISASM_TEXT_COLUMNS = 25;
void format_disasm_row(char* out, std::size_t size, const disasm_line& line, bool with_values);

// Runs f with breakpoint_count held at 0, so that reads for display fire nothing.
template <typename F>
void without_breakpoints(F f) {
    uint16_t saved = breakpoint_count;
    breakpoint_count = 0;
    f();
    breakpoint_count = saved;
}
