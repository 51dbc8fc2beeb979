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

}  // namespace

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
        if (i % 4 == 3 && i + 1 < n && i + 1 < LISTING_BYTES) bytes += "\n             ";
    }
    if (n > LISTING_BYTES) bytes += "...";
    // The source line after the first row of bytes.
    std::size_t first_break = bytes.find('\n');
    std::string row = first_break == std::string::npos ? bytes : bytes.substr(0, first_break);
    std::string rest = first_break == std::string::npos ? "" : bytes.substr(first_break);
    char line[64];
    std::snprintf(line, sizeof line, "%-14s", row.c_str());
    listing_ += head;
    listing_ += line;
    listing_ += f.lines[static_cast<std::size_t>(s.line - 1)];
    listing_ += rest;
    listing_ += "\n";
}

// A line that places no bytes: its addresses and its source.
void Assembler::list_without_bytes(const SourceFile& f, const Statement& s) {
    if (emit_listing_) list_line(f, s, logical_, physical_, nullptr, 0);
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
