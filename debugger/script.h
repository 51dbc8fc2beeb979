// Command scripts (".cmc"): loading images, symbols and states, setting breakpoints,
// watches and the BRAM switch, with named blocks that other lines call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr std::size_t SCRIPT_LINE_LIMIT = 300;  // characters of a line that are read
constexpr std::size_t SCRIPT_CALL_DEPTH = 20;   // calls that may be pending at once
// Lines a script may run in all. Nested calls are bounded in depth but not in number:
// blocks that each call the next one several times would run for hours, so a script
// that reaches this many lines is stopped (with a note on standard output).
constexpr std::size_t SCRIPT_RUN_LIMIT = 1000000;
// The largest command file read (only a regular file is): a megabyte is thousands of
// lines, more than any set of loads, breakpoints and blocks needs.
constexpr uint64_t SCRIPT_FILE_LIMIT = 1u << 20;

constexpr std::size_t SCRIPT_REPORTS = 20;  // lines of each kind a report keeps

// What a run met that its caller may act on, as "FILE:LINE: ...": the loads that failed
// (after the loader's own message), the binary loads without an address (which load
// nothing) and the command words that are neither a command nor a block of the file
// (passed over). zentrix-headless prints them and ends with an error after a failed load.
struct ScriptReport {
    std::vector<std::string> failed_loads;
    std::vector<std::string> loads_without_address;
    std::vector<std::string> unknown_words;
    std::size_t not_kept = 0;  // lines past SCRIPT_REPORTS of a kind
};

// True at the end of the file; false when it cannot be read, on a "}" without a
// call, on a call nested deeper than SCRIPT_CALL_DEPTH and after SCRIPT_RUN_LIMIT lines.
// Without a report, the unknown command words are named on standard error.
bool run_script_file(const char* name, ScriptReport* report = nullptr);

// A file loaded as a command file's "rd" loads it, by its extension in any case: ".hex" an
// Intel HEX file at base address (0 without one), ".zxs" a state file, ".sym" a symbol
// file, anything else a binary image at physical address (nothing without one). False
// when the load failed, and for an image without an address.
bool load_file_by_extension(const std::string& path, bool has_address, uint32_t address);
