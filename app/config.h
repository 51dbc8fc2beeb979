// The configuration file "zentrix.ini": key=value lines, read at start-up and
// written at shutdown.
#pragma once

constexpr const char* CONFIG_FILE_NAME = "zentrix.ini";
constexpr int CONFIG_LINE_CHARS = 299;  // longer lines are cut there; the rest is dropped

// Reads the file in the current directory; keys it lacks keep their settings. A changed
// "NoOfSymbols" reallocates the symbol table before the first symbol operation.
void load_config();
// The same reading from any file, without the messages; false when it cannot be opened.
bool load_config_file(const char* name);
// Writes every setting and the six window places, in a fixed order.
void save_config();
