// Command scripts (".cmc"): loading images, symbols and states, setting breakpoints,
// watches and the BRAM switch, with named blocks that other lines call.
#pragma once
#include <cstddef>

constexpr std::size_t SCRIPT_LINE_LIMIT = 300;  // characters of a line that are read
constexpr std::size_t SCRIPT_CALL_DEPTH = 20;   // calls that may be pending at once

// True at the end of the file; false when it cannot be opened, on a "}" without a
// call and on a call nested deeper than SCRIPT_CALL_DEPTH.
bool run_script_file(const char* name);
