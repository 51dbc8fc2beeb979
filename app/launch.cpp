// The program's start: the machine brought up, the settings file read, the command
// line's scripts run, then the sound device opened; and the Debugger menu's kernel
// loads. They need the front end's settings and the debugger's scripts, so they sit
// above the machine; its own part, the reset and the shutdown, is core/startup.cpp.
#include "app/launch.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/config.h"
#include "core/history.h"
#include "core/host.h"
#include "core/loaders.h"
#include "core/machine.h"
#include "core/startup.h"
#include "cpu/cpu.h"
#include "debugger/debug_host.h"
#include "debugger/disasm_view.h"
#include "debugger/script.h"
#include "sound/sound.h"

namespace {

constexpr std::size_t COMMAND_LINE_LIMIT = 300;  // characters of the line that are scanned
constexpr unsigned LOADER_BOX = BOX_OK | BOX_EXCLAMATION;

bool is_word_end(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

bool has_cmc_extension(const std::string& word) {
    static const char ext[] = ".cmc";
    const std::size_t n = sizeof ext - 1;
    if (word.size() <= n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(word[word.size() - n + i])) != ext[i]) return false;
    return true;
}

void print_help() {
    std::fputs("Zentrix Emulator / Debugger.\n", stdout);
    std::fputs("\nOptions:\n", stdout);
    std::fputs("/?     - This help.\n", stdout);
    std::fputs("ZENTRIX 1.CMC 2.CMC\n", stdout);
    std::fflush(stdout);
}

void loader_failure(const char* format, const char* name) {
    char text[128];
    std::snprintf(text, sizeof text, format, name);
    host_message_box(text, "...", LOADER_BOX);
}

void load_kernel(const char* second_hex) {
    if (!load_binary_file("bitmap2.bin", 0xC000)) loader_failure("BIN file error! : %s", "bitmap2.bin");
    if (!load_hex_file("main.hex", 0)) loader_failure("Hex file error! : %s", "main.hex");
    if (!load_hex_file(second_hex, 0)) loader_failure("Hex file error! : %s", second_hex);
    machine_reset();
    sound_silence(0, 16 * samples_per_frame);
    pc = RESET_PC;
    view_address = RESET_PC;
    host_refresh_debug_windows();
}

}  // namespace

int handle_command_line(const char* command_line) {
    if (quit_requested || !command_line) return -1;
    std::size_t length = 0;
    while (length < COMMAND_LINE_LIMIT && command_line[length]) ++length;
    bool script_run = false;
    std::size_t i = 0;
    for (;;) {
        while (i < length && (command_line[i] == ' ' || command_line[i] == '\t')) ++i;
        if (i >= length || command_line[i] == ';' || is_word_end(command_line[i])) break;
        // The line is scanned to its 300th character at most, so a word is taken whole.
        std::string word;
        while (i < length && !is_word_end(command_line[i])) word += command_line[i++];

        if (word[0] == '-' || word[0] == '/') {
            std::string option = word.substr(1);
            for (char& c : option) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (option == "?") {
                print_help();
                free_machine_memory();
                return 1;
            }
            if (option == "debug") debug_mode = true;
            continue;
        }
        if (has_cmc_extension(word)) {
            run_script_file(word.c_str());
            quit_requested = false;
            script_run = true;
        } else if (!script_run) {
            std::fputs("File did not have .cmc", stdout);
            std::fputs(" extension, so I did not know\n", stdout);
            std::fputs("how to deal with it.\n", stdout);
            std::fflush(stdout);
        }
    }
    return -1;
}

void parse_command_line(const char* command_line) {
    const int exit_code = handle_command_line(command_line);
    if (exit_code >= 0) std::exit(exit_code);
}

void start_up(const char* command_line) {
    shutdown_text = "No error.";
    alloc_machine_memory();
    machine_reset();
    load_config();
    parse_command_line(command_line);
    if (!sound_init(speed_percent)) quit_requested = true;
    if (!quit_requested) sound_silence(0, 16 * samples_per_frame);
    // The history from the start-up on, as zentrix.ini asks.
    history_follow_settings();
}

void load_full_kernel() { load_kernel("main0s.hex"); }
void load_test_kernel() { load_kernel("main0.hex"); }
