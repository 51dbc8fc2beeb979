// The register window's rules: one line per register of the register file, the flags
// and SYS text, and the edits (typed value, Inc, Dec) with their side effects.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr unsigned REGISTER_LINES = 128;

// Line r: the register's name right-aligned in 6 characters ("R" and the number for an
// unnamed one), " : " and its value read through read_reg, read side effects included.
void register_line_text(char* out, std::size_t size, uint8_t r);
// "PS1:" with a letter per flag from bit 7 to 0 (upper case when set: C Z S V D H B I),
// a line break ("\r\n"), "SYS:" and SYS in byte format.
void register_flags_text(char* out, std::size_t size);
// The edit box's text when line r is selected: read_reg(r) without the "h".
// out holds at least 12 bytes.
void register_value_text(char* out, uint8_t r);
// The value the edit box remembers when it gets the focus: the register as an
// instruction would see it, without a read's side effects.
uint8_t register_quiet_value(uint8_t r);
// A change of the edit box's text: write_reg(r, typed number), or the remembered value
// for an empty text.
void register_edit(uint8_t r, const char* text, uint8_t remembered);
// Inc (+1) and Dec (-1), modulo 256: a working register as its internal RAM byte with
// the memory breakpoint tests, any other through read_reg and write_reg.
void register_step(uint8_t r, int delta);
