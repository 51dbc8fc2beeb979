// Save states: CPU position, register file, RAM and, with BRAM enabled, all of BRAM.
#pragma once
#include <cstddef>

// name is changed in place: any extension becomes ".zxs". capacity is its buffer size.
bool save_state(char* name, std::size_t capacity);
bool load_state(const char* name);
