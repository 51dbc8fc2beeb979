#include "debugger/symbols.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/file_io.h"
#include "core/host.h"
#include "core/machine.h"

bool use_symbols = true;

namespace {

constexpr uint32_t DEFAULT_SYMBOLS = 18000;
constexpr std::size_t COLUMN_WIDTH = 26;
constexpr std::size_t COLUMNS = 3;
constexpr std::size_t LINE_LIMIT = 300;

// The region and the record count the table was last sized for; SYMBOL_MEM is
// (re)allocated for symbol_capacity records whenever either no longer matches.
uint8_t* table_memory = nullptr;
uint32_t table_records = 0;

bool table_ready() {
    uint32_t n = symbol_capacity ? symbol_capacity : DEFAULT_SYMBOLS;
    if (SYMBOL_MEM && SYMBOL_MEM == table_memory && n == table_records) return true;
    // The old size is forgotten first, so after a failed resize the next call tries again.
    table_memory = nullptr;
    table_records = 0;
    if (!resize_symbol_memory(n) || !SYMBOL_MEM) return false;
    table_memory = SYMBOL_MEM;
    table_records = n;
    return true;
}

uint8_t* slot(uint32_t i) { return SYMBOL_MEM + static_cast<std::size_t>(i) * SYMBOL_RECORD_SIZE; }

// Must agree with symbol_key, or lookups miss. Bank 0x0F and address 0xE123 give 0x0F * 0x2000 +
// 0x123 = 0x1E123; 0xC123 in the same bank gives the same key.
uint32_t slot_key(const uint8_t* s) {
    uint16_t address = static_cast<uint16_t>(s[0] | (s[1] << 8));
    return static_cast<uint32_t>(s[2]) * 0x2000u + (address & 0x1FFFu);
}

// The name's first byte doubles as the in-use mark, so zero-filled memory is an empty table.
bool slot_free(const uint8_t* s) { return s[3] == 0; }

// The + 1 keeps the last key inside the table: for a limit of 100 and 8 records the width is 13,
// and 100 / 13 = 7, the last slot. n must not be 0.
uint32_t width_for(uint32_t n) { return SYMBOL_KEY_LIMIT / n + 1; }

// Leading blanks skipped, then hexadecimal digits up to the end of the field.
uint32_t field_hex(const char* s, std::size_t n) {
    std::size_t i = 0;
    while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
    uint32_t v = 0;
    for (; i < n; ++i) {
        char c = s[i];
        unsigned d;
        if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        else break;
        v = (v << 4) | d;
    }
    return v;
}

// One text line of at most LINE_LIMIT characters from text at `at`, the line feed
// included when it fits; the rest of a longer line is dropped. CR LF reads as LF, as a
// text-mode stream gives it. Returns the length, or -1 at the end of the text.
long read_line(const std::string& text, std::size_t& at, char* line) {
    if (at >= text.size()) return -1;
    std::size_t n = 0;
    while (at < text.size()) {
        char c = text[at++];
        if (c == '\r' && at < text.size() && text[at] == '\n') c = text[at++];
        if (n < LINE_LIMIT) line[n++] = c;
        if (c == '\n') break;
    }
    line[n] = 0;
    return static_cast<long>(n);
}

}  // namespace

void report_missing_file(const char* name) {
    std::fprintf(stderr, "Error:: %s\n", file_error());
    std::printf("\nFile %s not present\n", name);
}

uint32_t symbol_bucket_width() {
    return width_for(table_records ? table_records : (symbol_capacity ? symbol_capacity : DEFAULT_SYMBOLS));
}

uint32_t symbol_home_slot(uint32_t key) { return key / symbol_bucket_width(); }

bool find_symbol(uint32_t key, char* name) {
    if (!use_symbols) return false;
    if (key > SYMBOL_KEY_LIMIT) {
        char text[80];
        std::snprintf(text, sizeof text, "Illegal addr\ndwAddr=%Xh\ndw32=%d", static_cast<unsigned>(key),
                      static_cast<int>(symbol_home_slot(key)));
        host_message_box(text, "find_symbol", BOX_OK | BOX_EXCLAMATION);
        return false;
    }
    if (!table_ready()) return false;
    uint32_t i = key / width_for(table_records);
    for (uint32_t probes = 0; probes < table_records; ++probes) {
        const uint8_t* s = slot(i);
        // insert_symbol would have used this slot, so the key cannot lie further on.
        if (slot_free(s)) return false;
        if (slot_key(s) == key) {
            std::memcpy(name, s + 3, SYMBOL_NAME_SIZE);
            name[SYMBOL_NAME_SIZE - 1] = 0;
            return true;
        }
        if (++i == table_records) i = 0;
    }
    return false;
}

bool find_symbol_by_name(const char* name, SymbolRecord* record) {
    if (!name || !name[0] || !table_ready()) return false;
    const std::size_t wanted = std::min(std::strlen(name), SYMBOL_NAME_SIZE - 1);
    for (uint32_t i = 0; i < table_records; ++i) {
        const uint8_t* s = slot(i);
        if (slot_free(s)) continue;
        // A name written left-aligned in its column keeps the blanks after it; they are
        // not typed when the name is asked for.
        const char* stored = reinterpret_cast<const char*>(s + 3);
        std::size_t n = strnlen(stored, SYMBOL_NAME_SIZE - 1);
        while (n > 0 && stored[n - 1] == ' ') --n;
        if (n != wanted || std::memcmp(stored, name, n) != 0) continue;
        record->address = static_cast<uint16_t>(s[0] | (s[1] << 8));
        record->bank = s[2];
        std::memcpy(record->name, stored, SYMBOL_NAME_SIZE);
        record->name[SYMBOL_NAME_SIZE - 1] = 0;
        return true;
    }
    return false;
}

bool insert_symbol(const SymbolRecord& record) {
    if (!table_ready()) return false;
    uint32_t key = symbol_key(record);
    if (key > SYMBOL_KEY_LIMIT) return false;
    uint32_t home = key / width_for(table_records);
    uint32_t i = home;
    // Keys are not compared, so a duplicate takes a later slot and find_symbol keeps returning the
    // first one. Arriving back at home means the table is full.
    do {
        uint8_t* s = slot(i);
        if (slot_free(s)) {
            s[0] = static_cast<uint8_t>(record.address);
            s[1] = static_cast<uint8_t>(record.address >> 8);
            s[2] = record.bank;
            std::memset(s + 3, 0, SYMBOL_NAME_SIZE);
            for (std::size_t n = 0; n < SYMBOL_NAME_SIZE - 1 && record.name[n]; ++n) s[3 + n] = static_cast<uint8_t>(record.name[n]);
            return true;
        }
        if (++i == table_records) i = 0;
    } while (i != home);
    return false;
}

void clear_symbols() {
    if (table_ready()) std::memset(SYMBOL_MEM, 0, static_cast<std::size_t>(table_records) * SYMBOL_RECORD_SIZE);
}

bool load_symbol_file(const char* name) {
    std::string text;
    if (read_input_file(name, SYMBOL_FILE_LIMIT, text) != ReadResult::OK) {
        report_missing_file(name);
        return false;
    }
    clear_symbols();
    char line[LINE_LIMIT + 1];
    long length;
    std::size_t at = 0;
    while ((length = read_line(text, at, line)) >= 0) {
        for (std::size_t c = 0; c < COLUMNS; ++c) {
            std::size_t start = c * COLUMN_WIDTH;
            if (static_cast<std::size_t>(length) < start + COLUMN_WIDTH) break;
            const char* col = line + start;
            if (col[4] != ':') continue;  // no symbol in this column; the next one may hold one
            SymbolRecord r{};
            r.address = static_cast<uint16_t>(field_hex(col, 4));
            r.bank = static_cast<uint8_t>(field_hex(col + 5, 3));
            std::size_t i = 9;
            while (i < 25 && col[i] == ' ') ++i;
            std::size_t n = 0;
            while (i < 25 && col[i] != 0 && n < SYMBOL_NAME_SIZE - 1) r.name[n++] = col[i++];
            r.name[n] = 0;
            if (n == 0) continue;  // an empty name would read back as a free slot
            if (!insert_symbol(r)) return false;
        }
    }
    return true;
}
