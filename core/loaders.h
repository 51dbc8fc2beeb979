// Program images placed into the physical ROM space.
#pragma once
#include <cstdint>

// The largest HEX file read: the whole 2 MB ROM space in records of one byte each, with
// CR LF line ends, is 30 MB.
constexpr uint64_t HEX_FILE_LIMIT = 32u << 20;

// Only regular files are read (a FIFO or a device is refused); an image that does not
// fit above offset is refused whole, before it is read.
bool load_binary_file(const char* name, uint32_t offset);
bool load_hex_file(const char* name, uint32_t base);
