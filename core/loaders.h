// Program images placed into the physical ROM space.
#pragma once
#include <cstdint>

bool load_binary_file(const char* name, uint32_t offset);
bool load_hex_file(const char* name, uint32_t base);
