// The configuration file. One table lists every setting with its key, its kind and the
// words it is written with; reading matches keys and words without regard to case, and
// writing walks the same table in file order after the 31 window lines.
#include "app/config.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/file_io.h"
#include "core/history.h"
#include "core/machine.h"
#include "debugger/breakpoints.h"
#include "debugger/disasm_view.h"
#include "debugger/format.h"
#include "debugger/memory_view.h"
#include "debugger/symbols.h"
#include "sound/sound.h"
#include "app/settings.h"
#include "video/screen.h"

namespace {

const char* const window_names[WINDOW_COUNT] = {"Main", "Disasm", "Reg", "Mem", "Watch", "Bp"};
enum Attribute { ATTR_OPEN, ATTR_LEFT, ATTR_TOP, ATTR_RIGHT, ATTR_BOTTOM, ATTR_MULTI, ATTRIBUTE_COUNT };
const char* const attribute_names[ATTRIBUTE_COUNT] = {"Open", "Left", "Top", "Right", "Bottom", "Multi"};

const char* const grab_words[] = {"Off", "Single", "Movie"};
const char* const mem_type_words[] = {"Logical", "Physical", "VRAM", "BRAM"};

enum Kind { SWITCH, CHOICE, SPEED, SYMBOL_COUNT, MEGABYTES };
struct Setting {
    const char* key;
    Kind kind;
    bool* flag;                // SWITCH: "On" / "Off"
    uint8_t* choice;           // CHOICE: index into words
    const char* const* words;
    uint8_t word_count;
};

// In the order the file is written.
const Setting settings[] = {
    {"BRAM", SWITCH, &bram_enabled, nullptr, nullptr, 0},
    {"Speed", SPEED, nullptr, nullptr, nullptr, 0},
    {"Sound", SWITCH, &sound_enabled, nullptr, nullptr, 0},
    {"F12PCX", CHOICE, nullptr, &pcx_grab_mode, grab_words, 3},
    {"Hex", SWITCH, &hex_display, nullptr, nullptr, 0},
    {"RFlabels", SWITCH, &rf_labels, nullptr, nullptr, 0},
    {"MBOXwrrom", SWITCH, &mbox_wrrom, nullptr, nullptr, 0},
    {"MBOXnerom", SWITCH, &mbox_nerom, nullptr, nullptr, 0},
    {"MBOXillegalinst", SWITCH, &mbox_illegalinst, nullptr, nullptr, 0},
    {"ViewPC", SWITCH, &view_pc, nullptr, nullptr, 0},
    {"MemType", CHOICE, nullptr, &mem_type, mem_type_words, 4},
    {"NoOfSymbols", SYMBOL_COUNT, nullptr, nullptr, nullptr, 0},
    {"Symbols", SWITCH, &use_symbols, nullptr, nullptr, 0},
    // The history's budget in megabytes and its switch (Misc > History On/Off).
    {"History", MEGABYTES, nullptr, nullptr, nullptr, 0},
    {"HistoryOn", SWITCH, &history_switch, nullptr, nullptr, 0},
};

// "MainOpen", "DisasmTop", ...: the window name followed by the attribute name.
const char* window_key(char (&out)[32], int w, int a) {
    std::snprintf(out, sizeof out, "%s%s", window_names[w], attribute_names[a]);
    return out;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Where the lower-case form of word ends when lower holds it from `from` on, else npos.
std::size_t match_from(const std::string& lower, std::size_t from, const char* word) {
    std::size_t i = from;
    for (; *word; ++word, ++i)
        if (i >= lower.size() || lower[i] != std::tolower(static_cast<unsigned char>(*word))) return std::string::npos;
    return i;
}

bool same_text(const std::string& lower, const char* word) { return match_from(lower, 0, word) == lower.size(); }

std::string lower_case(const char* begin, const char* end) {
    std::string s(begin, end);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The leading decimal number with an optional sign, as a 32-bit two's-complement
// value; no digits give 0. Callers keep the width they need.
uint32_t decimal(const std::string& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
    uint32_t n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) n = n * 10 + uint32_t(value[i] - '0');
    return negative ? 0u - n : n;
}

// The symbol count a file asks for; applied once the whole file is read.
uint32_t wanted_symbols;

void apply_window_key(int w, int a, const std::string& value) {
    WindowPlace& place = window_places[w];
    const std::string word = lower_case(value.data(), value.data() + value.size());
    const uint16_t number = static_cast<uint16_t>(decimal(value));
    switch (a) {
        case ATTR_OPEN:
            if (word == "yes") place.open = true;
            else if (word == "no") place.open = false;
            break;
        case ATTR_LEFT: place.left = number; break;
        case ATTR_TOP: place.top = number; break;
        case ATTR_RIGHT: place.right = number; break;
        case ATTR_BOTTOM: place.bottom = number; break;
        case ATTR_MULTI: {
            // Any window's Multi sets the one zoom; only the four zooms the window has count.
            const uint8_t scale = static_cast<uint8_t>(decimal(value));
            if (scale >= 1 && scale <= 4) window_scale = scale;
            break;
        }
    }
}

void apply_setting(const Setting& s, const std::string& value) {
    const std::string word = lower_case(value.data(), value.data() + value.size());
    switch (s.kind) {
        case SWITCH:
            if (word == "on") *s.flag = true;
            else if (word == "off") *s.flag = false;
            break;
        case CHOICE:
            for (uint8_t k = 0; k < s.word_count; ++k)
                if (same_text(word, s.words[k])) *s.choice = k;
            break;
        case SPEED:
            // Below 10 %, or so fast that a frame would get no sample: the normal speed.
            speed_percent = checked_speed(static_cast<uint16_t>(decimal(value)));
            break;
        case MEGABYTES: {
            // At most 4 GB; 0 keeps no history.
            const uint32_t mb = decimal(value);
            history_megabytes = mb > HISTORY_MAX_MEGABYTES ? HISTORY_MAX_MEGABYTES : mb;
            break;
        }
        case SYMBOL_COUNT:
            wanted_symbols = decimal(value);
            if (wanted_symbols == 0) wanted_symbols = 1;
            if (wanted_symbols > SYMBOL_CAPACITY_MAX) wanted_symbols = SYMBOL_CAPACITY_MAX;
            break;
    }
}

void apply_line(const char* line) {
    const char* p = line;
    while (is_blank(*p)) ++p;
    if (*p == '\0' || *p == '\n' || *p == '\r' || *p == ';') return;
    const char* equals = std::strchr(p, '=');
    if (!equals) return;
    const char* key_end = equals;
    while (key_end > p && is_blank(key_end[-1])) --key_end;
    const std::string key = lower_case(p, key_end);

    const char* v = equals + 1;
    while (is_blank(*v)) ++v;
    if (*v == '\0' || *v == '\n' || *v == '\r' || *v == ';') return;
    const char* v_end = v + std::strlen(v);
    while (v_end > v && (is_blank(v_end[-1]) || v_end[-1] == '\r')) --v_end;
    const std::string value(v, v_end);

    // A window key is a window name followed by an attribute name: the name is matched
    // once, then each attribute after it.
    for (int w = 0; w < WINDOW_COUNT; ++w) {
        const std::size_t name_end = match_from(key, 0, window_names[w]);
        if (name_end == std::string::npos) continue;
        for (int a = 0; a < ATTRIBUTE_COUNT; ++a)
            if (match_from(key, name_end, attribute_names[a]) == key.size()) apply_window_key(w, a, value);
    }
    for (const Setting& s : settings)
        if (same_text(key, s.key)) apply_setting(s, value);
}

// One line of at most CONFIG_LINE_CHARS characters from text at `at`, without its line
// feed. The tail of an overlong line is dropped: it is not a line of its own (a long
// comment stays one).
bool read_line(const std::string& text, std::size_t& at, char (&line)[CONFIG_LINE_CHARS + 1]) {
    if (at >= text.size()) return false;
    std::size_t n = 0;
    while (at < text.size()) {
        const char c = text[at++];
        if (c == '\n') break;
        if (n < CONFIG_LINE_CHARS) line[n++] = c;
    }
    line[n] = '\0';
    return true;
}

void report_file_error(const char* what) {
    std::fprintf(stderr, "Error:: %s\n", file_error());
    std::fputs(what, stdout);
    std::fflush(stdout);
}

}  // namespace

bool load_config_file(const char* name) {
    std::string text;
    if (read_input_file(name, CONFIG_FILE_LIMIT, text) != ReadResult::OK) return false;
    wanted_symbols = symbol_capacity;
    char line[CONFIG_LINE_CHARS + 1];
    std::size_t at = 0;
    while (read_line(text, at, line)) apply_line(line);

    if (wanted_symbols != symbol_capacity && !resize_symbol_memory(wanted_symbols)) {
        std::fputs("SYMBOL_MEM Arg!\n", stdout);  // the table keeps its old size
        std::fflush(stdout);
    }
    return true;
}

void load_config() {
    if (!load_config_file(CONFIG_FILE_NAME)) report_file_error("\nFile zentrix.ini not present\n");
}

void save_config() {
    // Written whole or not at all: a full disk leaves the settings of the last run.
    StagedFile file;
    if (!file.open(CONFIG_FILE_NAME, true)) {
        report_file_error("\nFile zentrix.ini can't be made\n");
        return;
    }
    std::FILE* f = file.file();
    char key[32];
    for (int w = 0; w < WINDOW_COUNT; ++w) {
        const WindowPlace& place = window_places[w];
        const uint16_t edges[4] = {place.left, place.top, place.right, place.bottom};
        for (int a = 0; a < ATTRIBUTE_COUNT; ++a) {
            window_key(key, w, a);
            if (a == ATTR_OPEN) std::fprintf(f, "%s=%s\n", key, place.open ? "Yes" : "No");
            else if (a == ATTR_MULTI) {
                if (w == WIN_MAIN) std::fprintf(f, "%s=%d\n", key, window_scale);
            } else std::fprintf(f, "%s=%d\n", key, edges[a - ATTR_LEFT]);
        }
    }
    for (const Setting& s : settings) {
        switch (s.kind) {
            case SWITCH: std::fprintf(f, "%s=%s\n", s.key, *s.flag ? "On" : "Off"); break;
            case CHOICE:
                if (*s.choice < s.word_count) std::fprintf(f, "%s=%s\n", s.key, s.words[*s.choice]);
                break;
            case SPEED: std::fprintf(f, "%s=%d\n", s.key, speed_percent); break;
            case SYMBOL_COUNT: std::fprintf(f, "%s=%u\n", s.key, symbol_capacity); break;
            case MEGABYTES: std::fprintf(f, "%s=%u\n", s.key, history_megabytes); break;
        }
    }
    if (!file.close()) report_file_error("\nFile zentrix.ini can't be made\n");
}
