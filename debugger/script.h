// Command scripts (".cmc"): loading images, symbols and states, setting breakpoints,
// watches and the BRAM switch, with named blocks that other lines call.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr std::size_t SCRIPT_LINE_LIMIT = 300;  // characters of a line that are read
constexpr std::size_t SCRIPT_CALL_DEPTH = 20;   // calls that may be pending at once
// Lines a script may run in all. Nested calls are bounded in depth but not in number:
// blocks that each call the next one several times would run for hours, so a script
// that reaches this many lines is stopped (with a note on standard output).
constexpr std::size_t SCRIPT_RUN_LIMIT = 1000000;
// The largest command file read (only a regular file is): a megabyte is thousands of
// lines, more than any set of loads, breakpoints and blocks needs.
constexpr uint64_t SCRIPT_FILE_LIMIT = 1u << 20;

// True at the end of the file; false when it cannot be read, on a "}" without a
// call, on a call nested deeper than SCRIPT_CALL_DEPTH and after SCRIPT_RUN_LIMIT lines.
bool run_script_file(const char* name);
