// zentrix-asm: assembles a console program into a binary image, Intel HEX, a symbol
// file, a command file that loads them, and a listing.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "core/file_io.h"

namespace {

const char* const usage =
    "usage: zentrix-asm SOURCE [-o IMAGE.bin] [--hex IMAGE.hex] [--sym SYMBOLS.sym]\n"
    "                   [--cmc LOAD.cmc] [--listing LISTING.txt] [-I DIR]...\n"
    "  -o FILE         the binary image of the physical range the program covers\n"
    "  --hex FILE      the same bytes as Intel HEX\n"
    "  --sym FILE      every label in the debugger's symbol-file columns\n"
    "  --cmc FILE      a command file that loads the image (and the symbols)\n"
    "  --listing FILE  line, address, physical address, bytes and source of every line, the symbols\n"
    "  -I DIR          look for INCLUDE and INCBIN files here too (after the naming file's folder)\n"
    "Warnings (FILE:LINE:COLUMN: warning: ...) do not change the exit status.\n"
    "Exit status: 0 written, 1 usage, 2 errors in the source or a file not read or written.\n";

// How the command file names a file: relative to the command file's own directory,
// since scripts load their files from there.
std::string name_from(const std::string& cmc, const std::string& file) {
    namespace fs = std::filesystem;
    // The error_code overloads keep fs::absolute from throwing when the current directory cannot
    // be read.
    std::error_code ec;
    fs::path base = fs::absolute(fs::path(cmc), ec).parent_path();
    fs::path target = fs::absolute(fs::path(file), ec);
    // Compares the paths as text without touching the disk, so neither file has to exist yet. With
    // out/load.cmc, out/img/a.bin becomes img/a.bin and bin/a.bin becomes ../bin/a.bin.
    fs::path rel = target.lexically_relative(base);
    // No relative path exists between, say, two Windows drives; the name then stays as it was
    // given. Otherwise it is written with forward slashes.
    return rel.empty() ? file : rel.generic_string();
}

}  // namespace

// Runs in a fixed order: read the options, check their combination and the names for the command
// file, assemble, build every output in memory, stage the files, then commit them together. Each
// step returns at its first failure, so no output file is opened until the source has assembled.
int main(int argc, char** argv) {
    std::string source, image, hex, sym, cmc, listing;
    std::vector<std::string> include_dirs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (a == "-I") {
            if (i + 1 >= argc || !argv[i + 1][0]) {
                std::fprintf(stderr, "zentrix-asm: -I needs a folder\n%s", usage);
                return 1;
            }
            include_dirs.push_back(argv[++i]);
            continue;
        }
        // A repeated option overwrites the earlier name, so the last one counts; -I instead adds
        // up, in the order given.
        std::string* target = a == "-o" ? &image : a == "--hex" ? &hex : a == "--sym" ? &sym
                            : a == "--cmc" ? &cmc : a == "--listing" ? &listing : nullptr;
        if (target) {
            // An empty string means "not asked for" in all the checks below, so an empty name is
            // refused here instead of silently dropping the output. The next argument is taken
            // whatever it looks like, even another option.
            if (i + 1 >= argc || !argv[i + 1][0]) {
                std::fprintf(stderr, "zentrix-asm: %s needs a file name\n%s", a.c_str(), usage);
                return 1;
            }
            *target = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "zentrix-asm: unknown option %s\n%s", a.c_str(), usage);
            return 1;
        } else if (source.empty()) {
            // A lone "-" also lands here, as an ordinary file name.
            source = a;
        } else {
            std::fprintf(stderr, "zentrix-asm: one source file only (%s)\n%s", a.c_str(), usage);
            return 1;
        }
    }
    if (source.empty()) {
        std::fputs(usage, stderr);
        return 1;
    }
    if (image.empty() && hex.empty() && sym.empty() && cmc.empty() && listing.empty()) {
        std::fprintf(stderr, "zentrix-asm: nothing to write: give -o, --hex, --sym, --cmc or --listing\n%s", usage);
        return 1;
    }
    if (!cmc.empty() && image.empty() && hex.empty()) {
        std::fprintf(stderr, "zentrix-asm: --cmc needs -o or --hex, the image it loads\n");
        return 1;
    }
    // With both -o and --hex the command file loads the binary image. The same image.empty() test
    // picks the load kind and the address further down, and the three must agree.
    const std::string image_name = cmc.empty() ? "" : name_from(cmc, image.empty() ? hex : image);
    const std::string sym_name = cmc.empty() || sym.empty() ? "" : name_from(cmc, sym);
    if (!cmc.empty()) {
        // The command file must load what it names: a name its reader would cut or
        // misread is refused before anything is assembled.
        const struct {
            const std::string& name;
            CmcLoad load;
        } named[] = {{image_name, image.empty() ? CmcLoad::HEX : CmcLoad::BINARY}, {sym_name, CmcLoad::SYMBOLS}};
        for (const auto& n : named) {
            // An empty symbol name means there is no --sym or no symbols to load, while the name
            // check would report it as a problem.
            if (n.name.empty() && n.load == CmcLoad::SYMBOLS) continue;
            const std::string problem = asm_cmc_name_problem(n.name, n.load);
            if (!problem.empty()) {
                std::fprintf(stderr, "zentrix-asm: --cmc cannot name \"%s\": %s\n", n.name.c_str(), problem.c_str());
                return 2;
            }
        }
    }
    AsmResult result;
    const bool assembled = assemble(source, result, asm_read_file, include_dirs);
    // Warnings are printed before the outcome is looked at, so they also appear ahead of the
    // errors of a failed run.
    for (const std::string& w : result.warnings) std::fprintf(stderr, "%s\n", w.c_str());
    if (!assembled) {
        for (const std::string& e : result.errors) std::fprintf(stderr, "%s\n", e.c_str());
        std::fprintf(stderr, "zentrix-asm: %zu error%s, nothing written\n", result.errors.size(),
                     result.errors.size() == 1 ? "" : "s");
        return 2;
    }
    struct Output {
        // Refers to main's own strings, which outlive the array; an empty path marks an output to
        // skip.
        const std::string& path;
        std::string data;
    };
    std::string image_data(result.image.begin(), result.image.end());
    // The address in the command file depends on the image kind: a program starting at 12340h
    // gives 12340 for a binary but 10000 for Intel HEX, whose records already carry the low 16
    // bits.
    const Output outputs[] = {
        {image, image.empty() ? "" : image_data},
        {hex, hex.empty() ? "" : asm_hex_text(result)},
        {sym, sym.empty() ? "" : asm_symbol_text(result)},
        {cmc, cmc.empty() ? "" : asm_cmc_text(result, image_name, image.empty(), sym_name)},
        {listing, result.listing},
    };
    // Every output is written whole beside its name first; only when all of them were
    // does any replace its file, so a run that fails writes no file.
    StagedFile staged[sizeof outputs / sizeof outputs[0]];
    // Holds just the outputs asked for. The pointers stay valid because staged is a fixed array
    // that never moves its elements.
    std::vector<StagedFile*> files;
    for (std::size_t i = 0; i < sizeof outputs / sizeof outputs[0]; ++i) {
        const Output& o = outputs[i];
        if (o.path.empty()) continue;
        if (!staged[i].open(o.path.c_str()) || !staged[i].write(o.data.data(), o.data.size())) {
            std::fprintf(stderr, "zentrix-asm: cannot write %s: %s\n", o.path.c_str(), file_error());
            return 2;
        }
        files.push_back(&staged[i]);
    }
    std::string failed;
    // One call takes all the files, since committing each inside the loop could replace some
    // before a later one failed to be written.
    if (!commit_together(files, &failed)) {
        std::fprintf(stderr, "zentrix-asm: cannot write %s: %s\n", failed.c_str(), file_error());
        return 2;
    }
    return 0;
}
