// Stub until state files are written.
#include "core/state_file.h"
bool save_state(char*, std::size_t) { return false; }
bool load_state(const char*) { return false; }
