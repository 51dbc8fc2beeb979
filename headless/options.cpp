#include "headless/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/input.h"
#include "debugger/trace.h"

namespace {

// Numbers are hexadecimal, as in command files; a leading 0x is accepted.
bool parse_hex(const std::string& text, uint32_t limit, uint32_t* value) {
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits = digits.substr(2);
    if (digits.empty() || digits.size() > 8) return false;
    for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    unsigned long v = std::strtoul(digits.c_str(), nullptr, 16);
    if (v > limit) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

bool parse_decimal(const std::string& text, uint32_t* value) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *value = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
    return true;
}

// "F1-F2", decimal frame numbers with F1 <= F2.
bool parse_frames(const std::string& text, uint32_t* from, uint32_t* to) {
    std::size_t dash = text.find('-');
    if (dash == std::string::npos) return false;
    return parse_decimal(text.substr(0, dash), from) && parse_decimal(text.substr(dash + 1), to) && *from <= *to;
}

bool parse_trace_options(const std::string& list, uint8_t* bits) {
    *bits = 0;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        std::string word = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (word == "all") *bits |= TRACE_ALL | TRACE_DMA | TRACE_INT | TRACE_UART;
        else if (word == "calls") *bits |= TRACE_CALLS;
        else if (word == "dma") *bits |= TRACE_DMA;
        else if (word == "int") *bits |= TRACE_INT;
        else if (word == "uart") *bits |= TRACE_UART;
        else return false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return *bits != 0;
}

bool ends_with_cmc(const std::string& name) {
    if (name.size() <= 4) return false;
    std::string ext = name.substr(name.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".cmc";
}

// "FILE,ADDR": the address after the last comma.
bool split_file_address(const std::string& text, bool address_required, std::string* file, uint32_t* address) {
    std::size_t comma = text.rfind(',');
    *address = 0;
    if (comma == std::string::npos) {
        *file = text;
        return !address_required && !file->empty();
    }
    *file = text.substr(0, comma);
    return !file->empty() && parse_hex(text.substr(comma + 1), 0x1FFFFF, address);
}

}  // namespace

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
           "  --press KEY@F1-F2     hold a button (up down left right f1 f2 f3 f4 a s z x)\n"
           "  --touch COL,ROW@F1-F2 touch grid point COL (0-C), ROW (0-9)\n"
           "  --history MB          keep a history of the run in at most MB megabytes (default 64, 0 none)\n"
           "  --record FILE.zxm     record the run's inputs and frame hashes as a movie\n"
           "  --replay FILE.zxm     replay a movie's inputs (in place of --press and --touch)\n"
           "  --verify              with --replay: check every frame against the movie\n"
           "  --bench               print frames and instructions per second\n"
           "  --quiet               print nothing but errors\n"
           "Numbers are hexadecimal (0x accepted); frame numbers are decimal.\n"
           "Exit status: 0 run ended, 1 usage error, 2 a file could not be loaded or written,\n"
           "3 --until-pc not reached within the frame limit, 5 --verify found a frame that differs.\n";
}

bool parse_headless_options(int argc, char** argv, HeadlessOptions* o, std::string* error) {
    bool trace_options_given = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option's value is the next argument; an empty one, or another option in its
        // place, is a missing value (a file whose name starts with "--" is given as ./--name).
        auto value = [&](std::string* out) {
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
            o->help = true;
        } else if (arg == "--bench") {
            o->bench = true;
        } else if (arg == "--quiet") {
            o->quiet = true;
        } else if (arg == "--bin" || arg == "--hex") {
            if (!value(&v)) return false;
            LoadStep step{arg == "--bin" ? LoadStep::BINARY : LoadStep::HEX, "", 0};
            if (!split_file_address(v, arg == "--bin", &step.file, &step.address)) {
                *error = arg + " takes FILE" + (arg == "--bin" ? ",ADDR" : "[,BASE]") + " with a hexadecimal address";
                return false;
            }
            o->loads.push_back(step);
        } else if (arg == "--state" || arg == "--config") {
            if (!value(&v)) return false;
            o->loads.push_back({arg == "--state" ? LoadStep::STATE : LoadStep::CONFIG, v, 0});
        } else if (arg == "--frames") {
            if (!value(&v)) return false;
            if (!parse_decimal(v, &o->frames)) {
                *error = "--frames takes a decimal number";
                return false;
            }
            o->frames_given = true;
        } else if (arg == "--history") {
            if (!value(&v)) return false;
            if (!parse_decimal(v, &o->history_megabytes) || o->history_megabytes > 4096) {
                *error = "--history takes megabytes, 0 to 4096";
                return false;
            }
            o->history_given = true;
        } else if (arg == "--record") {
            if (!value(&o->record)) return false;
        } else if (arg == "--replay") {
            if (!value(&o->replay)) return false;
        } else if (arg == "--verify") {
            o->verify = true;
        } else if (arg == "--until-pc") {
            if (!value(&v)) return false;
            if (!parse_hex(v, 0xFFFF, &n)) {
                *error = "--until-pc takes a hexadecimal logical address";
                return false;
            }
            o->until_pc_set = true;
            o->until_pc = static_cast<uint16_t>(n);
        } else if (arg == "--save-state") {
            if (!value(&o->save_state)) return false;
        } else if (arg == "--pcx") {
            if (!value(&o->pcx)) return false;
        } else if (arg == "--scale") {
            if (!value(&v)) return false;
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
        } else if (arg == "--press" || arg == "--touch") {
            if (!value(&v)) return false;
            std::size_t at = v.find('@');
            InputEvent e{arg == "--touch", Button::NONE, 0, 0, 0, 0};
            bool ok = at != std::string::npos && parse_frames(v.substr(at + 1), &e.from, &e.to);
            std::string what = ok ? v.substr(0, at) : "";
            if (ok && e.touch) {
                std::size_t comma = what.find(',');
                uint32_t column = 0, row = 0;
                ok = comma != std::string::npos && parse_hex(what.substr(0, comma), 12, &column) &&
                     parse_hex(what.substr(comma + 1), 9, &row);
                e.column = static_cast<int>(column);
                e.row = static_cast<int>(row);
            } else if (ok) {
                for (char& c : what) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                e.button = button_by_name(what.c_str());
                ok = e.button != Button::NONE;
            }
            if (!ok) {
                *error = arg == "--press" ? "--press takes KEY@F1-F2 (keys: up down left right f1 f2 f3 f4 a s z x)"
                                          : "--touch takes COL,ROW@F1-F2 (COL 0-C, ROW 0-9, hexadecimal)";
                return false;
            }
            o->inputs.push_back(e);
        } else if (!arg.empty() && arg[0] == '-') {
            *error = "unknown option " + arg;
            return false;
        } else if (ends_with_cmc(arg)) {
            o->loads.push_back({LoadStep::SCRIPT, arg, 0});
        } else {
            *error = "\"" + arg + "\" is not a command file (.cmc)";
            return false;
        }
    }
    if (!trace_options_given) o->trace_options = TRACE_ALL | TRACE_DMA | TRACE_INT | TRACE_UART;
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
