// The debugger's number formats: hexadecimal ("%02Xh", "%04Xh", "%06Xh") or decimal
// ("%03d", "%05u", "%07u") by hex_display, and the reading of typed numbers.
#pragma once
#include <cstdint>

extern bool hex_display;

// Each writes into out (at least 12 bytes) and returns out.
char* format_byte(char* out, unsigned v);
char* format_word(char* out, unsigned v);
char* format_long(char* out, unsigned v);

// Register-file operands of the disassembly shown by name ("RFlabels").
extern bool rf_labels;

// A number typed into a debug window: hexadecimal while hex_display is on, else
// decimal; leading blanks are skipped, reading stops at the first character that is
// not a digit, an empty text (or one without digits) is 0. Values too large for 32 bits
// give FFFFFFFFh, so that range checks refuse them.
uint32_t parse_number(const char* text);
// The same reading with the base given.
uint32_t parse_hex(const char* text);
uint32_t parse_decimal(const char* text);
// Hexadecimal reading that tells whether the text held a number at all.
bool read_hex(const char* text, uint32_t* value);

// A number formatted for an edit box: the trailing "h" of the hexadecimal formats
// dropped (the box is read back with parse_number). Returns text.
char* drop_trailing_h(char* text);
