// The symbol table: names for physical ROM addresses, kept as an open-addressing hash
// table of 20-byte records in SYMBOL_MEM, and the symbol files that fill it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint32_t SYMBOL_KEY_LIMIT = 0x1FFFFF;  // keys are 21-bit physical addresses
constexpr std::size_t SYMBOL_NAME_SIZE = 17;     // 16 characters and the terminator
// The largest symbol file read: a symbol for every one of the 2M physical addresses, in
// columns of 26 characters three to a line, is 56 MB.
constexpr uint64_t SYMBOL_FILE_LIMIT = 64u << 20;

// One record: bytes 0-1 the address (low byte first, low 13 bits used), byte 2 the
// bank, bytes 3-19 the NUL-terminated name; a record whose name is empty is free.
struct SymbolRecord {
    uint16_t address;
    uint8_t bank;
    char name[SYMBOL_NAME_SIZE];
};

// bank * 2000h + (address & 1FFFh).
inline uint32_t symbol_key(const SymbolRecord& r) {
    return static_cast<uint32_t>(r.bank) * 0x2000u + (r.address & 0x1FFFu);
}

// Bucket width and home slot for the table's N records.
uint32_t symbol_bucket_width();
uint32_t symbol_home_slot(uint32_t key);

// Whether the debugger shows loaded symbols in place of addresses ("Symbols", kept in
// zentrix.ini, on by default); while it is off find_symbol finds none.
extern bool use_symbols;

// Copies the name of the symbol whose key is key into name (at least SYMBOL_NAME_SIZE
// bytes); false when symbols are off or there is none.
bool find_symbol(uint32_t key, char* name);
// The record of the symbol named name (its first 16 characters, as a symbol file keeps
// them), whether or not symbols are shown; false when there is none.
bool find_symbol_by_name(const char* name, SymbolRecord* record);
// False when the table is full (or cannot be had).
bool insert_symbol(const SymbolRecord& record);
// Empties the table.
void clear_symbols();
// Reads a symbol file: up to three 26-character columns per line, each "AAAA:BBB name";
// only a regular file of at most SYMBOL_FILE_LIMIT bytes.
bool load_symbol_file(const char* name);

// The messages of a file that cannot be read: "Error:: <reason>" on standard error,
// "\nFile <name> not present\n" on standard output.
void report_missing_file(const char* name);
