// libFuzzer target: assembler sources of any shape. The input is the main source; an
// INCLUDE reads a small source of its own (labels, an instruction, a nested INCLUDE) and
// an INCBIN the first bytes of the input, so that include chains, placement and data
// directives are all reached. ASan and UBSan report any fault; the work of one input is
// bounded by the assembler's own limits (include depth, lines and bytes per pass, passes).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "asm/assembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    AsmReader reader = [&](const std::string& path, std::string& out) {
        if (path == "main.asm") out = input;
        else if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".bin") == 0) out = input.substr(0, 64);
        else out = "inc_" + std::to_string(path.size()) + ": db $ & 0FFh\n mov r1,#1\n include \"x.asm\"\n";
        return true;
    };
    AsmResult r;
    const bool ok = assemble("main.asm", r, reader);
    if (ok != r.errors.empty()) std::abort();
    if (!ok && !r.image.empty()) std::abort();  // no output on error
    if (ok) {
        if (r.start + r.image.size() > 0x200000) std::abort();
        asm_hex_text(r);
        asm_symbol_text(r);
    }
    return 0;
}
