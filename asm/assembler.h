// zentrix-asm, the console's assembler: it reads the instruction syntax the disassembler
// writes (mnemonics, r/rr/R/RR/p operands, #n, every pointer and index form, condition
// codes, branch targets as addresses) together with labels, expressions, macros and a
// handful of directives, and lays the bytes out in the 2 MB physical ROM space.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A named address or value of the assembled program.
struct AsmSymbol {
    std::string name;     // local labels as "global.local"
    int64_t value;        // the logical address of a label, the value of an EQU
    int32_t physical;     // the physical address of a label, -1 for an EQU
    bool label;           // defined as a label (these go into the symbol file)
};

struct AsmResult {
    std::vector<std::string> errors;  // "FILE:LINE:COLUMN: message", in source order
    // "FILE:LINE:COLUMN: warning: message": labels that the symbol file's 16 characters
    // make one name, bytes placed where a reset does not show them at their address.
    std::vector<std::string> warnings;
    uint32_t start = 0;               // first physical address of the image
    std::vector<uint8_t> image;       // start .. the last byte placed; gaps hold FFh
    std::vector<AsmSymbol> symbols;   // in the order of their definition
    std::string listing;              // line number, addresses, bytes, source line; the symbols
    unsigned lines = 0;               // source lines read (INCLUDEd files too, once per visit)
    unsigned passes = 0;              // passes it took until every address settled
};

// Reads a whole file (sources, INCLUDE and INCBIN files); false when it cannot.
using AsmReader = std::function<bool(const std::string& path, std::string& contents)>;
// The largest file the assembler reads: sources and INCBIN files alike. No program
// needs more text, and no image is larger than the 2 MB ROM space.
constexpr uint64_t ASM_FILE_LIMIT = 16u << 20;
// The files of the file system: only regular files (a FIFO, a device or a folder is
// refused at once) of at most ASM_FILE_LIMIT bytes.
bool asm_read_file(const std::string& path, std::string& contents);
// " (reason)" when the last read of path by asm_read_file failed, for the message.
std::string asm_read_failure(const std::string& path);

// Assembles the source file at path. INCLUDE and INCBIN files are looked for beside the
// file that names them, then in each of include_dirs. True when there were no errors; the
// result then holds the image, the symbols and the listing.
bool assemble(const std::string& path, AsmResult& result, const AsmReader& reader = asm_read_file,
              const std::vector<std::string>& include_dirs = {});

// The outputs, as the files hold them.
// Intel HEX of the image: data records of up to 16 bytes in ascending order and the end
// record, addresses in 16 bits as the emulator's loader reads them (it moves on by 64 KB
// whenever the addresses go back), so the file loads at the base start & 1F0000h.
std::string asm_hex_text(const AsmResult& result);
// The symbol file: three 26-character columns "AAAA:BBB" + name to a line, the names
// right-aligned in their 16 characters (the loader skips leading blanks and keeps
// trailing ones), cut to 16 characters. Labels of the banked windows 1000h-9FFFh are
// keyed by their physical address, all others by their logical address.
std::string asm_symbol_text(const AsmResult& result);
// A command file that loads the image (binary: "rd NAME,START"; HEX: "rd NAME,BASE") and,
// when sym is not empty, the symbols. Names are as the command file should write them.
std::string asm_cmc_text(const AsmResult& result, const std::string& image, bool image_is_hex,
                         const std::string& sym);
// How a command file's "rd" line loads a name: by its extension, a binary image with its
// address, a HEX file with its base, a symbol file without an address.
enum class CmcLoad { BINARY, HEX, SYMBOLS };
// The characters of a command-file line its reader keeps (the rest of a line is lost).
constexpr std::size_t CMC_LINE_LIMIT = 300;
// Why the "rd" line for name would not load it as `load` ("" when it would): the reader
// splits words at blanks and tabs, ends a line at ";" where a word begins, keeps
// CMC_LINE_LIMIT characters of a line, reads the text after the last comma as the
// address and chooses the loader by the extension.
std::string asm_cmc_name_problem(const std::string& name, CmcLoad load);
