// The command line of zentrix-headless.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/input.h"

// An address as the command line gives it: a hexadecimal number, or a symbol of the
// loaded symbol files with an optional +OFFSET or -OFFSET (hexadecimal), looked up when
// the address is used. A word that is both ("add", "face") is the symbol when one of that
// name is loaded; 0x makes it a number.
struct AddressArg {
    std::string symbol;      // "" for a number
    bool is_number = true;   // the whole word reads as a number (no address at all: 0)
    uint32_t number = 0;     // that number
    uint32_t offset = 0;     // after the symbol: symbol+OFFSET, or symbol-OFFSET with minus
    bool minus = false;
};

struct LoadStep {
    enum Kind { SCRIPT, BINARY, HEX, STATE, CONFIG } kind;
    std::string file;
    AddressArg address;  // physical offset of a binary, base of a HEX file
};

struct InputEvent {
    bool touch;
    Button button;
    int column, row;  // grid point of a touch
    uint32_t from, to;
};

struct HeadlessOptions {
    std::vector<LoadStep> loads;  // in command-line order
    std::vector<InputEvent> inputs;
    uint32_t frames = 60;
    bool frames_given = false;
    bool history_given = false;
    uint32_t history_megabytes = 0;  // --history MB (0: none kept)
    std::string record, replay;      // movies
    bool verify = false;
    bool until_pc_set = false;
    AddressArg until_pc;
    std::string save_state, pcx, dump_vram, trace, wav;
    // The profile (text, or CSV for a name ending in .csv) and its folded stacks; the
    // code/data log to write, and an earlier one to merge into it first.
    std::string profile, profile_folded, cdl, cdl_in;
    unsigned scale = 1;
    uint8_t trace_options = 0;
    bool bench = false, quiet = false, verbose = false, help = false;
    // --debug [FILE]: the console after the loads, reading FILE ("" or "-": standard input).
    bool debug = false, json = false;
    std::string debug_file;
};

// False with a reason for a usage error.
bool parse_headless_options(int argc, char** argv, HeadlessOptions* options, std::string* error);
const char* headless_usage();

// The value of an address: a symbol's logical address (the address column of its symbol
// file) or its physical one (its key: bank * 2000h + the address's low 13 bits), moved by
// the offset; otherwise the number. False, with the reason, for an unknown symbol or a
// value beyond limit.
bool resolve_address(const AddressArg& address, bool physical, uint32_t limit, const std::string& option,
                     uint32_t* value, std::string* error);
