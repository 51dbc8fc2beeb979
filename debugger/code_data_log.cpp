#include "debugger/code_data_log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/debug_hooks.h"
#include "core/machine.h"
#include "debugger/call_stack.h"
#include "debugger/symbols.h"

namespace {

// The machine marks into the shadow of its memory (log_of), whose first bytes are in the
// log's order; bank FEh's window of BRAM is logged at its physical address.
static_assert(LOG_ROM == ARENA_EXTERNAL_ROM && LOG_INTERNAL_RAM == ARENA_INTERNAL_RAM &&
                  LOG_EXTERNAL_RAM == ARENA_EXTERNAL_RAM && LOG_BRAM == ARENA_BRAM &&
                  LOG_VIDEO_RAM == ARENA_VIDEO_RAM && CODE_DATA_LOG_SIZE == ARENA_BRAM_OTHER,
              "the shadow's regions are in the log's order");
constexpr std::size_t BANK_FE = 0x1FC000, BANK_FE_WINDOW = 0x2000;

std::vector<uint8_t> flags;  // the log in the order of its file, but for the marks in the shadow
bool logging;                // the shadow's marks count: they are taken in when logging stops

uint8_t* shadow() { return memory_arena ? memory_arena + MEMORY_ARENA_SIZE : nullptr; }

void keep() {
    if (flags.empty()) flags.assign(CODE_DATA_LOG_SIZE, 0);
}

// The shadow's marks into flags (taking them twice changes nothing).
void take_marks() {
    const uint8_t* marks = shadow();
    if (!logging || !marks) return;
    for (std::size_t i = 0; i < CODE_DATA_LOG_SIZE; ++i) flags[i] |= marks[i];
    for (std::size_t i = 0; i < BANK_FE_WINDOW; ++i) flags[BANK_FE + i] |= marks[ARENA_BRAM_OTHER + i];
}

void clear_marks() {
    if (uint8_t* marks = shadow()) std::memset(marks, 0, MEMORY_ARENA_SIZE);
}

constexpr uint8_t EXECUTED = LOG_OPCODE | LOG_OPERAND;

}  // namespace

void set_code_data_log(bool on) {
    if (on == logging) return;
    if (on) {
        keep();
        clear_marks();  // marked while only the profiler or the call stack followed the program
    } else {
        take_marks();
    }
    logging = on;
    follow_program(FOLLOW_LOG, on);
}

bool code_data_log_on() { return logging; }
bool code_data_log_kept() { return !flags.empty(); }
const uint8_t* code_data_log() {
    take_marks();
    return flags.empty() ? nullptr : flags.data();
}

void clear_code_data_log() {
    if (flags.empty()) return;
    std::fill(flags.begin(), flags.end(), 0);
    if (logging) clear_marks();
}

bool save_code_data_log(const char* name) {
    keep();
    take_marks();
    std::FILE* f = std::fopen(name, "wb");
    if (!f) return false;
    const bool written = std::fwrite(flags.data(), 1, flags.size(), f) == flags.size();
    return std::fclose(f) == 0 && written;
}

bool merge_code_data_log(const char* name) {
    std::FILE* f = std::fopen(name, "rb");
    if (!f) return false;
    std::vector<uint8_t> earlier(CODE_DATA_LOG_SIZE + 1);
    const std::size_t got = std::fread(earlier.data(), 1, earlier.size(), f);
    std::fclose(f);
    if (got != CODE_DATA_LOG_SIZE) return false;  // not a whole log: shorter, or longer
    keep();
    for (std::size_t i = 0; i < CODE_DATA_LOG_SIZE; ++i) flags[i] |= earlier[i];
    return true;
}

uint8_t log_flags_at(uint16_t a) {
    const uint8_t* host = read_pages[a >> 12];
    if (flags.empty() || !host || !memory_arena) return 0;
    const std::size_t in_arena = static_cast<std::size_t>(host + (a & 0x0FFFu) - memory_arena);
    std::size_t at;
    if (in_arena < CODE_DATA_LOG_SIZE) at = in_arena;
    else if (in_arena - ARENA_BRAM_OTHER < BANK_FE_WINDOW) at = BANK_FE + (in_arena - ARENA_BRAM_OTHER);
    else return 0;  // no logged region shows there
    return static_cast<uint8_t>(flags[at] | (logging ? shadow()[in_arena] : 0));
}

bool logged_as_data_only(uint16_t a) {
    const uint8_t f = log_flags_at(a);
    return (f & (LOG_READ | LOG_DMA)) && !(f & EXECUTED);
}

namespace {

// Whether the byte that symbol key k names ran: a ROM byte, or for the keys that logical
// addresses of internal and external RAM share with the ROM's first banks, either byte.
bool key_executed(uint32_t k) {
    if (k >= 0x200000) return false;
    if (flags[LOG_ROM + k] & EXECUTED) return true;
    if (k < 0x1000) return flags[LOG_INTERNAL_RAM + k] & EXECUTED;
    if (k >= 0xE000 && k < 0x10000) return flags[LOG_EXTERNAL_RAM + (k - 0xE000)] & EXECUTED;
    return false;
}

struct Range {
    std::string symbol;
    uint32_t address, size, executed;
};

std::vector<Range> coverage_ranges() {
    take_marks();
    std::vector<std::pair<uint32_t, std::string>> symbols;
    if (SYMBOL_MEM) {
        for (uint32_t i = 0; i < symbol_capacity; ++i) {
            const uint8_t* s = SYMBOL_MEM + static_cast<std::size_t>(i) * SYMBOL_RECORD_SIZE;
            if (s[3] == 0) continue;
            const uint32_t key = s[2] * 0x2000u + ((s[0] | (s[1] << 8)) & 0x1FFFu);
            char name[SYMBOL_NAME_SIZE];
            // The name find_symbol gives for the key (the first of duplicates).
            if (find_symbol(key, name)) symbols.emplace_back(key, name);
        }
    }
    std::sort(symbols.begin(), symbols.end());
    symbols.erase(std::unique(symbols.begin(), symbols.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }),
                  symbols.end());
    std::vector<Range> ranges;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const uint32_t key = symbols[i].first;
        const uint32_t end = i + 1 < symbols.size() ? symbols[i + 1].first : (key | 0x1FFFu) + 1;
        Range r{symbols[i].second, key, end - key, 0};
        if (!flags.empty())
            for (uint32_t k = key; k < end; ++k) r.executed += key_executed(k);
        ranges.push_back(r);
    }
    return ranges;
}

}  // namespace

ConsoleAnswer coverage_answer() {
    const std::vector<Range> ranges = coverage_ranges();
    nlohmann::json list = nlohmann::json::array();
    std::string text;
    char line[128];
    if (flags.empty()) text = "No code/data log is kept.\n";
    for (const Range& r : ranges) {
        list.push_back({{"symbol", r.symbol}, {"address", r.address}, {"size", r.size}, {"executed", r.executed}});
        std::snprintf(line, sizeof line, "%-16s %06Xh %7u of %7u bytes executed (%5.1f %%)\n", r.symbol.c_str(),
                      r.address, r.executed, r.size, r.size ? 100.0 * r.executed / r.size : 0.0);
        text += line;
    }
    if (ranges.empty()) text += "No symbols are loaded.\n";
    return {true, text, nlohmann::json{{"ranges", list}}.dump()};
}
