// The command line of zentrix-headless.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/input.h"

struct LoadStep {
    enum Kind { SCRIPT, BINARY, HEX, STATE, CONFIG } kind;
    std::string file;
    uint32_t address;  // physical offset of a binary, base of a HEX file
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
    uint16_t until_pc = 0;
    std::string save_state, pcx, dump_vram, trace, wav;
    unsigned scale = 1;
    uint8_t trace_options = 0;
    bool bench = false, quiet = false, help = false;
};

// False with a reason for a usage error.
bool parse_headless_options(int argc, char** argv, HeadlessOptions* options, std::string* error);
const char* headless_usage();
