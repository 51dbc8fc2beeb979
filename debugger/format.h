// The debugger's number formats: hexadecimal ("%02Xh", "%04Xh", "%06Xh") or decimal
// ("%03d", "%05u", "%07u") by hex_display.
#pragma once
#include <cstdint>

extern bool hex_display;

// Each writes into out (at least 12 bytes) and returns out.
char* format_byte(char* out, unsigned v);
char* format_word(char* out, unsigned v);
char* format_long(char* out, unsigned v);

// Register-file operands of the disassembly shown by name ("RFlabels").
extern bool rf_labels;
