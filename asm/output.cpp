// The texts: the listing's lines as a pass places them, and the output files' contents
// (Intel HEX, the symbol file, the command file) from an assembled result.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "asm/assembler_impl.h"

namespace zentrix_asm {

namespace {

constexpr std::size_t LISTING_BYTES = 16;  // bytes listed per source line; the rest as "..."
// A listing line: the line number (with "+" for a line of a macro or REPT expansion),
// the logical and physical address, the first row of bytes, the source.
constexpr const char* HEAD_BLANK = "             ";        // where the addresses stand
constexpr const char* ROW_INDENT = "\n                    ";  // the next row of bytes

// An EQU's value as the listing and the symbol table show it.
std::string value_text(int64_t v) {
    char text[24];
    if (v < 0) std::snprintf(text, sizeof text, "-%llX", static_cast<unsigned long long>(-v));
    else std::snprintf(text, sizeof text, "%04llX", static_cast<unsigned long long>(v));
    return text;
}

}  // namespace

// The line number, after a line that names the file when it is not the last line's.
void Assembler::list_prefix(const SourceFile& f, const Statement& s) {
    if (f.path != listed_path_) {
        listing_ += "==== " + f.path + "\n";
        listed_path_ = f.path;
    }
    char number[16];
    std::snprintf(number, sizeof number, "%5d%c ", s.line, f.expansion ? '+' : ' ');
    listing_ += number;
}

// A listing line: the logical and physical address, the bytes placed in rows of four (up
// to 16, then "...") and the source line beside the first row.
void Assembler::list_line(const SourceFile& f, const Statement& s, int64_t logical, int64_t physical,
                          const uint8_t* b, std::size_t n) {
    char head[40];
    std::snprintf(head, sizeof head, "%04X %06X  ", static_cast<unsigned>(logical & 0xFFFF),
                  static_cast<unsigned>(physical & 0x1FFFFF));
    std::string bytes;
    for (std::size_t i = 0; i < n && i < LISTING_BYTES; ++i) {
        char x[4];
        std::snprintf(x, sizeof x, "%02X ", b[i]);
        bytes += x;
        if (i % 4 == 3 && i + 1 < n && i + 1 < LISTING_BYTES) bytes += ROW_INDENT;
    }
    if (n > LISTING_BYTES) bytes += "...";
    // The source line after the first row of bytes.
    std::size_t first_break = bytes.find('\n');
    std::string row = first_break == std::string::npos ? bytes : bytes.substr(0, first_break);
    std::string rest = first_break == std::string::npos ? "" : bytes.substr(first_break);
    char line[64];
    std::snprintf(line, sizeof line, "%-14s", row.c_str());
    list_prefix(f, s);
    listing_ += head;
    listing_ += line;
    listing_ += f.line_text(s.line);
    listing_ += rest;
    listing_ += "\n";
}

// A line that places no bytes: its addresses and its source.
void Assembler::list_without_bytes(const SourceFile& f, const Statement& s) {
    if (emit_listing_) list_line(f, s, logical_, physical_, nullptr, 0);
}

// name EQU value: the value in place of the addresses and bytes.
void Assembler::list_equ(const SourceFile& f, const Statement& s, int64_t value) {
    if (!emit_listing_) return;
    char line[64];
    std::snprintf(line, sizeof line, "%s%-14s", HEAD_BLANK, ("= " + value_text(value)).c_str());
    list_prefix(f, s);
    listing_ += line;
    listing_ += f.line_text(s.line);
    listing_ += "\n";
}

// A line that is not assembled where it stands (a macro's definition): its source alone.
void Assembler::list_source(const SourceFile& f, const Statement& s) {
    if (!emit_listing_) return;
    char line[64];
    std::snprintf(line, sizeof line, "%s%-14s", HEAD_BLANK, "");
    list_prefix(f, s);
    listing_ += line;
    listing_ += f.line_text(s.line);
    listing_ += "\n";
}

// The listing's end: every symbol by name, a label with its logical and physical address,
// an EQU with its value.
std::string Assembler::symbol_table() const {
    std::vector<std::pair<std::string, const Symbol*>> all;
    std::size_t width = 16;
    for (const auto& [name, sym] : symbols_) {
        all.push_back({name, &sym});
        width = std::max(width, name.size());
    }
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string text = "\n";
    text += "Symbols" + std::string(width - 7, ' ') + "  logical  physical\n";
    for (const auto& [name, sym] : all) {
        text += name + std::string(width - name.size(), ' ') + "  ";
        char row[40];
        if (sym->label)
            std::snprintf(row, sizeof row, "%04X     %06X", static_cast<unsigned>(sym->value & 0xFFFF),
                          static_cast<unsigned>(sym->physical) & 0x1FFFFF);
        else
            std::snprintf(row, sizeof row, "= %s", value_text(sym->value).c_str());
        text += row;
        text += "\n";
    }
    return text;
}

}  // namespace zentrix_asm

std::string asm_hex_text(const AsmResult& result) {
    std::string text;
    char line[64];
    for (std::size_t i = 0; i < result.image.size();) {
        const uint32_t physical = result.start + static_cast<uint32_t>(i);
        // A record stays inside its 64 KB and ends before the next 64 KB boundary, so
        // that the loader's previous-end test sees the addresses go back there.
        std::size_t n = std::min<std::size_t>({16, result.image.size() - i, 0x10000 - (physical & 0xFFFF)});
        unsigned sum = static_cast<unsigned>(n) + ((physical >> 8) & 0xFF) + (physical & 0xFF);
        int k = std::snprintf(line, sizeof line, ":%02X%04X00", static_cast<unsigned>(n), physical & 0xFFFF);
        text.append(line, static_cast<std::size_t>(k));
        for (std::size_t j = 0; j < n; ++j) {
            std::snprintf(line, sizeof line, "%02X", result.image[i + j]);
            text += line;
            sum += result.image[i + j];
        }
        std::snprintf(line, sizeof line, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        text += line;
        i += n;
    }
    text += ":00000001FF\n";
    return text;
}

std::string asm_symbol_text(const AsmResult& result) {
    std::string text;
    int column = 0;
    for (const AsmSymbol& s : result.symbols) {
        if (!s.label) continue;
        const uint32_t logical = static_cast<uint32_t>(s.value) & 0xFFFF;
        unsigned address, bank;
        if (logical >= 0x1000 && logical <= 0x9FFF && s.physical >= 0) {
            bank = static_cast<unsigned>(s.physical) >> 13;
            address = (logical & 0xE000) | (static_cast<unsigned>(s.physical) & 0x1FFF);
        } else {
            bank = logical >> 13;
            address = logical;
        }
        char col[40];
        std::snprintf(col, sizeof col, "%04X:%03X %16.16s ", address, bank, s.name.c_str());
        text += col;
        if (++column == 3) {
            text += "\n";
            column = 0;
        }
    }
    if (column) text += "\n";
    return text;
}

std::string asm_cmc_text(const AsmResult& result, const std::string& image, bool image_is_hex, const std::string& sym) {
    char address[16];
    std::snprintf(address, sizeof address, "%X", image_is_hex ? result.start & 0x1F0000 : result.start);
    std::string text = "; written by zentrix-asm: the program image and its symbols\n";
    text += "rd " + image + "," + address + "\n";
    if (!sym.empty()) text += "rd " + sym + "\n";
    return text;
}

std::string asm_cmc_name_problem(const std::string& name, CmcLoad load) {
    if (name.empty()) return "the name is empty";
    if (name.find_first_of(" \t") != std::string::npos)
        return "it holds a blank or a tab, where a command file splits its words";
    if (name.find_first_of("\r\n") != std::string::npos) return "it holds a line end";
    if (name[0] == ';') return "it begins with \";\", which makes the rest of the line a comment";
    if (load == CmcLoad::SYMBOLS && name.find(',') != std::string::npos)
        return "it holds a comma: the text after the last comma would be read as an address";
    const std::size_t line = 3 + name.size() + (load == CmcLoad::SYMBOLS ? 0 : 1 + 6);  // "rd NAME,ADDRESS"
    if (line > CMC_LINE_LIMIT)
        return "its line would be longer than the " + std::to_string(CMC_LINE_LIMIT) +
               " characters a command file's line keeps";
    // The loader goes by the extension, in either case.
    const std::size_t dot = name.find_last_of('.');
    const std::size_t separator = name.find_last_of("/\\");
    std::string extension = dot == std::string::npos || (separator != std::string::npos && dot < separator)
                                ? ""
                                : name.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    switch (load) {
        case CmcLoad::BINARY:
            if (extension == ".hex" || extension == ".zxs" || extension == ".sym")
                return "a command file loads a " + extension + " file as " +
                       (extension == ".hex" ? "Intel HEX" : extension == ".zxs" ? "a state" : "symbols") +
                       ", not as a binary image";
            break;
        case CmcLoad::HEX:
            if (extension != ".hex") return "a command file loads Intel HEX only from a name ending in .hex";
            break;
        case CmcLoad::SYMBOLS:
            if (extension != ".sym") return "a command file loads symbols only from a name ending in .sym";
            break;
    }
    return "";
}
