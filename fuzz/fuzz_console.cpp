// libFuzzer target: the command line of the debugger's console. The input is a session:
// a mode byte (bit 0: JSON answers), then command lines separated by line feeds, run
// against a small program (a loop with a call) whose labels are symbols. The session
// has no files and runs at most two frames a run command. Beyond ASan's checks: every line
// read gets its answer, every answer is one line (a JSON object in JSON mode), and the
// breakpoint table stays within its limit.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/console_input.h"
#include "debugger/console.h"
#include "debugger/symbols.h"
#include "fuzz_machine.h"

namespace {

// Vectors to the IRET at 1038h; at 1020h: the stack, a loop at 102Ch that calls bump
// (1035h) and keeps r0 in internal RAM 90h.
const uint8_t program[] = {
    0x58, 0x00, 0x19, 0x58, 0x00, 0x1D, 0x2E, 0x00, 0xC0, 0x00, 0xC1, 0x00, 0x08, 0x00,
    0x49, 0x10, 0x35, 0xB8, 0x90, 0xD8, 0xF7, 0x08, 0x01, 0xF8, 0xF9,
};
constexpr std::size_t MAX_LINES = 24;

void load_program() {
    for (unsigned v = 0; v < 16; ++v) {
        EXTERNAL_ROM[0x1000 + 2 * v] = 0x10;
        EXTERNAL_ROM[0x1001 + 2 * v] = 0x38;
    }
    std::memcpy(EXTERNAL_ROM + 0x1020, program, sizeof program);
    clear_symbols();
    const SymbolRecord names[] = {{0x102C, 0, "loop"}, {0x1035, 0, "bump"}, {0x0090, 0, "counter"}};
    for (const SymbolRecord& s : names) insert_symbol(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start_machine();
    if (size == 0) return 0;
    fuzz_machine_reset();
    fuzz_clear_ram();
    clear_breakpoints();
    restart_breakpoint_numbers();
    load_program();
    pc = 0x1020;

    std::vector<std::string> lines;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    for (std::size_t start = 0; start <= text.size() && lines.size() < MAX_LINES;) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::size_t next = 0, answered = 0;
    const bool json = data[0] & 1;
    ConsoleSettings settings;
    settings.json = json;
    settings.frames = 1;
    settings.frame_cap = 2;
    settings.files = false;
    settings.read_line = [&](std::string* line) {
        if (next >= lines.size()) return false;
        *line = lines[next++];
        return true;
    };
    settings.write = [&](const std::string& answer) {
        ++answered;
        if (answer.empty() || answer.back() != '\n') std::abort();
        if (json && (answer.find('\n') != answer.size() - 1 || answer.compare(0, 7, "{\"ok\": ") != 0 ||
                     answer[answer.size() - 2] != '}'))
            std::abort();
        for (unsigned char c : answer.substr(0, answer.size() - 1))
            if (json && c < 0x20) std::abort();  // control characters only escaped
    };
    console_input_commands();
    console_start(settings);
    emulation_loop();
    console_end();
    quit_requested = false;

    // Lines that hold a command get one answer each; the rest (empty, comments) none.
    std::size_t commands = 0;
    for (std::size_t i = 0; i < next; ++i) {
        const std::size_t first = lines[i].find_first_not_of(" \t");
        if (first != std::string::npos && lines[i][first] != '#') ++commands;
    }
    if (answered != commands || breakpoint_count > MAX_BREAKPOINTS || !page_tables_sound()) std::abort();
    clear_breakpoints();
    fuzz_end_input();
    return 0;
}
