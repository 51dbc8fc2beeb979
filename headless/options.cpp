/*
 * Turns the command line into a HeadlessOptions in one pass from left to right, then checks the
 * options that depend on one another. The small parsers return false for text they do not take,
 * and parse_headless_options turns that into a message for the user. Loads are queued in the order
 * given, since a later one may build on what an earlier one left. Addresses are not settled while
 * parsing: they are kept as a number, a symbol or both, and resolve_address chooses once the loads
 * before them have run and their symbols can be found.
 */
#include "headless/options.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/input.h"
#include "debugger/symbols.h"
#include "debugger/trace.h"

namespace {

// Numbers are hexadecimal, as in command files; a leading 0x is accepted.
bool parse_hex(const std::string& text, uint32_t limit, uint32_t* value) {
    // The prefix is cut only when something follows it: "0x" alone stays as it is and fails at the
    // "x".
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits = digits.substr(2);
    // Eight digits fill 32 bits exactly, so strtoul cannot overflow even where unsigned long is
    // that narrow. Leading zeros count as digits, so a ninth is refused whatever its value.
    if (digits.empty() || digits.size() > 8) return false;
    for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    unsigned long v = std::strtoul(digits.c_str(), nullptr, 16);
    if (v > limit) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

bool parse_decimal(const std::string& text, uint32_t* value) {
    // Nine digits give at most 999999999, which fits in 32 bits, so no check for overflow is
    // needed. A sign or a blank is refused by the loop below.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *value = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
    return true;
}

// "F1-F2", decimal frame numbers with F1 <= F2, or "F" for that frame alone.
bool parse_frames(const std::string& text, uint32_t* from, uint32_t* to) {
    std::size_t dash = text.find('-');
    // "7" gives from = to = 7: a single frame is a range whose two ends are the same.
    if (dash == std::string::npos) return parse_decimal(text, from) && parse_decimal(text, to);
    // The first dash splits the text, so "3-5-7" fails on "5-7" and "12-" on its empty second
    // half. *from and *to may already be written when this returns false.
    return parse_decimal(text.substr(0, dash), from) && parse_decimal(text.substr(dash + 1), to) && *from <= *to;
}

// A symbol's name as a symbol file holds it: no blanks, and a first character that no
// number has (a letter, "_" or ".").
bool symbol_word(const std::string& text) {
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_' || text[0] == '.'))
        return false;
    // The cast matters where char is signed: bytes from 0x80 up would be negative and pass for
    // blanks.
    for (char c : text)
        if (static_cast<unsigned char>(c) <= ' ') return false;
    return true;
}

// A hexadecimal number up to limit, or NAME, NAME+OFFSET, NAME-OFFSET.
bool parse_address(const std::string& text, uint32_t limit, AddressArg* a) {
    *a = AddressArg{};
    // A word such as "FACE" is both a number and a possible name. Both readings are kept here, as
    // nothing can be looked up yet, and resolve_address prefers the symbol.
    a->is_number = parse_hex(text, limit, &a->number);
    if (symbol_word(text)) a->symbol = text;
    // Splitting at the last sign lets a name hold signs of its own: "A-B+10" is the symbol "A-B"
    // with offset 10h.
    const std::size_t sign = text.find_last_of("+-");
    uint32_t offset = 0;
    // "LOOP-1A" becomes the symbol LOOP, offset 1Ah and minus set, in place of the whole-word
    // reading above. In "MY-LOOP" the tail is not hexadecimal, so the whole word stays the symbol.
    if (sign != std::string::npos && symbol_word(text.substr(0, sign)) &&
        parse_hex(text.substr(sign + 1), 0x1FFFFF, &offset)) {
        a->symbol = text.substr(0, sign);
        a->is_number = false;
        a->number = 0;
        a->offset = offset;
        a->minus = text[sign] == '-';
    }
    // True says only that the text has the form of an address; whether the symbol exists is found
    // out in resolve_address.
    return a->is_number || !a->symbol.empty();
}

// Compares without regard to case, so "GAME.CMC" counts too. A bare ".cmc" does not, and the
// length test also keeps the subtraction below from wrapping.
bool ends_with_cmc(const std::string& name) {
    if (name.size() <= 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".cmc";
}

// "FILE,ADDR": the address after the last comma.
bool split_file_address(const std::string& text, bool address_required, std::string* file, AddressArg* address) {
    // The last comma splits, so a file name may hold commas when an address follows:
    // "a,b.bin,4000" is the file "a,b.bin" at 4000h.
    std::size_t comma = text.rfind(',');
    *address = AddressArg{};
    if (comma == std::string::npos) {
        *file = text;
        // Without a comma the address keeps the defaults of AddressArg; --hex allows this, --bin
        // does not.
        return !address_required && !file->empty();
    }
    *file = text.substr(0, comma);
    // Once there is a comma, an address must follow it: "prog.hex," is refused even for --hex.
    return !file->empty() && parse_address(text.substr(comma + 1), 0x1FFFFF, address);
}

}  // namespace

// main prints this to standard output for --help and to standard error after a usage error. The
// ranges quoted repeat the checks in parse_headless_options, and the exit statuses repeat what
// main returns, so a change in one place needs the same change in the other.
const char* headless_usage() {
    return "usage: zentrix-headless [options] [FILE.cmc ...]\n"
           "  FILE.cmc              run a command file\n"
           "  --bin FILE,ADDR       load a binary image at physical ADDR\n"
           "  --hex FILE[,BASE]     load an Intel HEX file at physical BASE (default 0)\n"
           "  --state FILE          load a state file\n"
           "  --config FILE         read settings from FILE (zentrix.ini rules)\n"
           "  --frames N            run at most N frames (default 60)\n"
           "  --until-pc ADDR       stop at an execution breakpoint at logical ADDR\n"
           "  --save-state FILE     save the state when the run ends (extension .zxs)\n"
           "  --pcx FILE            write the displayed page as a PCX picture at the end\n"
           "  --scale N             scale of that picture, 1-4 (default 1)\n"
           "  --dump-vram FILE      write the 16 KB of video memory at the end\n"
           "  --trace FILE          write a trace log of the run\n"
           "  --trace-options LIST  all, calls, dma, int, uart, comma-separated (default all)\n"
           "  --wav FILE            write every sample as 8-bit mono 22050 Hz WAV\n"
           "  --profile FILE        profile the run by function (CSV when FILE ends in .csv)\n"
           "  --profile-folded FILE write the profile's folded stacks (flame graph input)\n"
           "  --cdl FILE            write the code/data log of the run\n"
           "  --cdl-in FILE         merge an earlier code/data log into it first\n"
           "  --press KEY@F1-F2     hold a button (up down left right f1 f2 f3 f4 a s z x)\n"
           "                        from frame F1 to F2 (KEY@F: frame F alone)\n"
           "  --touch COL,ROW@F1-F2 touch grid point COL (0-C), ROW (0-9)\n"
           "  --debug [FILE]        after the loads, read debugger commands from FILE (a name\n"
           "                        not ending in .cmc) or from standard input (- or none)\n"
           "  --json                answer every debugger command with one JSON line\n"
           "  --history MB          keep a history of the run in at most MB megabytes (default 64, 0 none)\n"
           "  --record FILE.zxm     record the run's inputs and frame hashes as a movie\n"
           "  --replay FILE.zxm     replay a movie's inputs (in place of --press and --touch)\n"
           "  --verify              with --replay: check every frame against the movie\n"
           "  --bench               print frames and instructions per second\n"
           "  --quiet               print nothing but errors\n"
           "  --verbose             print the machine's start-up notes too\n"
           "Numbers are hexadecimal (0x accepted); frame numbers are decimal. An address\n"
           "(ADDR, BASE) may be a symbol of the loaded symbol files, NAME or NAME+OFFSET:\n"
           "its logical address for --until-pc, its physical one for --bin and --hex.\n"
           "Exit status: 0 run ended, 1 usage error, 2 a file could not be loaded (also by a\n"
           "command file) or written, 3 --until-pc not reached within the frame limit,\n"
           "4 a debugger command failed, 5 --verify found a frame that differs.\n";
}

// Returns false at the first error, with *o filled up to that point, so the caller must not go on
// with it. A repeated option such as --frames or --pcx replaces the earlier value, while loads and
// inputs add up.
bool parse_headless_options(int argc, char** argv, HeadlessOptions* o, std::string* error) {
    bool trace_options_given = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option's value is the next argument; an empty one, or another option in its
        // place, is a missing value (a file whose name starts with "--" is given as ./--name).
        auto value = [&](std::string* out) {
            // Only a double dash marks the next word as an option, so a value may start with a
            // single one. i moves on only when the value is taken.
            if (i + 1 >= argc || argv[i + 1][0] == '\0' || std::strncmp(argv[i + 1], "--", 2) == 0) {
                *error = arg + " needs a value";
                return false;
            }
            *out = argv[++i];
            return true;
        };
        std::string v;
        uint32_t n = 0;
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after --help, so a mistake elsewhere on the line is still reported
            // instead of the help.
            o->help = true;
        } else if (arg == "--bench") {
            o->bench = true;
        } else if (arg == "--debug") {
            // "--debug game.cmc" leaves the word to the next turn of the loop, which queues it as
            // a load; debug_file is then not set by this option, and LineReader takes an empty
            // name as standard input.
            o->debug = true;
            // Its FILE is the next word unless that is an option or a command file to load.
            if (i + 1 < argc && argv[i + 1][0] && (std::strcmp(argv[i + 1], "-") == 0 || argv[i + 1][0] != '-') &&
                !ends_with_cmc(argv[i + 1]))
                o->debug_file = argv[++i];
        } else if (arg == "--json") {
            o->json = true;
        } else if (arg == "--quiet") {
            o->quiet = true;
        } else if (arg == "--verbose") {
            o->verbose = true;
        } else if (arg == "--bin" || arg == "--hex") {
            if (!value(&v)) return false;
            LoadStep step{arg == "--bin" ? LoadStep::BINARY : LoadStep::HEX, "", {}};
            if (!split_file_address(v, arg == "--bin", &step.file, &step.address)) {
                *error = arg + " takes FILE" + (arg == "--bin" ? ",ADDR" : "[,BASE]") +
                         " with a hexadecimal address or a symbol";
                return false;
            }
            o->loads.push_back(step);
        } else if (arg == "--state" || arg == "--config") {
            if (!value(&v)) return false;
            o->loads.push_back({arg == "--state" ? LoadStep::STATE : LoadStep::CONFIG, v, {}});
        } else if (arg == "--frames") {
            if (!value(&v)) return false;
            // Zero is accepted: without --debug, main then runs no frame but still writes the
            // outputs.
            if (!parse_decimal(v, &o->frames)) {
                *error = "--frames takes a decimal number";
                return false;
            }
            // Lets main tell a chosen limit from the default: a replay without --frames runs for
            // the length of its movie.
            o->frames_given = true;
        } else if (arg == "--history") {
            if (!value(&v)) return false;
            if (!parse_decimal(v, &o->history_megabytes) || o->history_megabytes > 4096) {
                *error = "--history takes megabytes, 0 to 4096";
                return false;
            }
            // main overrides the history budget, which a configuration file may have set, only
            // when this is true.
            o->history_given = true;
        } else if (arg == "--record") {
            if (!value(&o->record)) return false;
        } else if (arg == "--replay") {
            if (!value(&o->replay)) return false;
        } else if (arg == "--verify") {
            o->verify = true;
        } else if (arg == "--until-pc") {
            if (!value(&v)) return false;
            // The limit here holds for a plain number only. A symbol's sum with its offset is
            // checked against FFFFh in resolve_address.
            if (!parse_address(v, 0xFFFF, &o->until_pc)) {
                *error = "--until-pc takes a hexadecimal logical address or a symbol (NAME, NAME+OFFSET)";
                return false;
            }
            o->until_pc_set = true;
        } else if (arg == "--save-state") {
            if (!value(&o->save_state)) return false;
        } else if (arg == "--pcx") {
            if (!value(&o->pcx)) return false;
        } else if (arg == "--scale") {
            if (!value(&v)) return false;
            // Up to 4 the hexadecimal and decimal readings agree, so parse_hex serves here and
            // supplies the upper limit too.
            if (!parse_hex(v, 4, &n) || n == 0) {
                *error = "--scale takes 1, 2, 3 or 4";
                return false;
            }
            o->scale = n;
        } else if (arg == "--dump-vram") {
            if (!value(&o->dump_vram)) return false;
        } else if (arg == "--trace") {
            if (!value(&o->trace)) return false;
        } else if (arg == "--trace-options") {
            if (!value(&v)) return false;
            if (!parse_trace_options(v, &o->trace_options)) {
                *error = "--trace-options takes a list of all, calls, dma, int, uart";
                return false;
            }
            trace_options_given = true;
        } else if (arg == "--wav") {
            if (!value(&o->wav)) return false;
        } else if (arg == "--profile") {
            if (!value(&o->profile)) return false;
        } else if (arg == "--profile-folded") {
            if (!value(&o->profile_folded)) return false;
        } else if (arg == "--cdl") {
            if (!value(&o->cdl)) return false;
        } else if (arg == "--cdl-in") {
            if (!value(&o->cdl_in)) return false;
        } else if (arg == "--press" || arg == "--touch") {
            if (!value(&v)) return false;
            std::size_t at = v.find('@');
            InputEvent e{arg == "--touch", Button::NONE, 0, 0, 0, 0};
            // Without the npos test, at + 1 would wrap to 0 and the whole text would be read as
            // frame numbers.
            bool ok = at != std::string::npos && parse_frames(v.substr(at + 1), &e.from, &e.to);
            std::string what = ok ? v.substr(0, at) : "";
            if (ok && e.touch) {
                std::size_t comma = what.find(',');
                uint32_t column = 0, row = 0;
                // Coordinates are hexadecimal but frames decimal: "C,9@10-20" touches column 12,
                // row 9 from frame 10 to frame 20.
                ok = comma != std::string::npos && parse_hex(what.substr(0, comma), 12, &column) &&
                     parse_hex(what.substr(comma + 1), 9, &row);
                e.column = static_cast<int>(column);
                e.row = static_cast<int>(row);
            } else if (ok) {
                // Lower case before the lookup lets "LEFT@5" and "left@5" name the same button.
                for (char& c : what) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                e.button = button_by_name(what.c_str());
                ok = e.button != Button::NONE;
            }
            if (!ok) {
                *error = arg == "--press" ? "--press takes KEY@F1-F2 or KEY@F (keys: up down left right f1 f2 f3 f4 a s z x)"
                                          : "--touch takes COL,ROW@F1-F2 or COL,ROW@F (COL 0-C, ROW 0-9, hexadecimal)";
                return false;
            }
            o->inputs.push_back(e);
        } else if (!arg.empty() && arg[0] == '-') {
            *error = "unknown option " + arg;
            return false;
        } else if (ends_with_cmc(arg)) {
            o->loads.push_back({LoadStep::SCRIPT, arg, {}});
        } else {
            *error = "\"" + arg + "\" is not a command file (.cmc)";
            return false;
        }
    }
    // The checks on combinations wait until the loop is over, because options may come in any
    // order: --trace-options may stand before its --trace.
    if (trace_options_given && o->trace.empty()) {
        *error = "--trace-options needs --trace FILE, the trace it chooses for";
        return false;
    }
    // The full set is filled in only when no list was given; setting it regardless would undo the
    // user's choice.
    if (!trace_options_given) o->trace_options = TRACE_ALL | TRACE_DMA | TRACE_INT | TRACE_UART;
    if (o->json && !o->debug) {
        *error = "--json needs --debug";
        return false;
    }
    if (!o->replay.empty() && !o->inputs.empty()) {
        *error = "--replay takes the place of --press and --touch: a movie brings its own inputs";
        return false;
    }
    if (o->verify && o->replay.empty()) {
        *error = "--verify checks a movie given with --replay";
        return false;
    }
    return true;
}

// Called after the loads that may bring the symbol in. A loaded symbol wins over a number spelled
// the same, so "FACE" means FACEh only when no symbol has that name. *value is written only on
// success and *error only on failure.
bool resolve_address(const AddressArg& a, bool physical, uint32_t limit, const std::string& option, uint32_t* value,
                     std::string* error) {
    SymbolRecord r{};
    if (!a.symbol.empty() && find_symbol_by_name(a.symbol.c_str(), &r)) {
        // Signed 64-bit arithmetic keeps a result below zero negative instead of wrapping to a
        // large address: a symbol at 10h with offset -20 gives -10h, which the range test refuses.
        const int64_t base = physical ? symbol_key(r) : r.address;
        const int64_t v = a.minus ? base - a.offset : base + a.offset;
        if (v < 0 || v > limit) {
            // The buffer holds only the numbers and fixed words; the symbol's name, which can be
            // of any length, is joined on as a std::string.
            char text[96];
            std::snprintf(text, sizeof text, "%c%X is %s%llXh, outside 0-%Xh", a.minus ? '-' : '+', a.offset,
                          v < 0 ? "-" : "", static_cast<unsigned long long>(v < 0 ? -v : v), limit);
            *error = option + " " + a.symbol + text;
            return false;
        }
        *value = static_cast<uint32_t>(v);
        return true;
    }
    // Reached when no loaded symbol matches. A form with an offset is never a number, so an
    // unknown NAME+10 goes on to the error below.
    if (a.is_number) {
        *value = a.number;
        return true;
    }
    *error = option + ": no symbol \"" + a.symbol + "\" in the loaded symbol files";
    return false;
}
