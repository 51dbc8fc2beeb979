// The configuration file "zentrix.ini": key=value lines, read at start-up and
// written at shutdown.
#pragma once
#include <cstdint>

constexpr const char* CONFIG_FILE_NAME = "zentrix.ini";

constexpr int CONFIG_LINE_CHARS = 299;  // longer lines are cut there; the rest is dropped
// The largest settings file read (only a regular file is): the program writes 44 short
// lines; a megabyte leaves room for any comments.
constexpr uint64_t CONFIG_FILE_LIMIT = 1u << 20;

// Reads the file in the current directory; keys it lacks keep their settings. A changed
// "NoOfSymbols" reallocates the symbol table before the first symbol operation.
void load_config();
// The same reading from any file, without the messages; false when it cannot be read
// (also a FIFO, a device or a file larger than CONFIG_FILE_LIMIT).
bool load_config_file(const char* name);
// Writes every setting and the six window places, in a fixed order, replacing the file
// whole or not at all.
void save_config();
