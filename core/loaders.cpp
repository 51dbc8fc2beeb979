// Stub until the image loaders are written.
#include "core/loaders.h"
bool load_binary_file(const char*, uint32_t) { return false; }
bool load_hex_file(const char*, uint32_t) { return false; }
