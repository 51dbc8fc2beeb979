#include "debugger/script.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/loaders.h"
#include "core/machine.h"
#include "core/registers.h"
#include "core/state_file.h"
#include "debugger/breakpoints.h"
#include "debugger/format.h"
#include "debugger/symbols.h"
#include "core/history.h"

namespace {

constexpr std::size_t MAX_WORDS = 4;

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool ends_word(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0; }

// Blanks and tabs separate words; a ";" where a word would start, CR, LF or the end of
// the line ends the line.
std::vector<std::string> split_words(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (words.size() < MAX_WORDS) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size() || line[i] == ';' || line[i] == '\r' || line[i] == '\n' || line[i] == 0) break;
        std::size_t start = i;
        while (i < line.size() && !ends_word(line[i])) ++i;
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

// An address with its optional prefix "p:", "v:", "r:" or "b:" (either case), in
// hexadecimal. False for an empty address or one that holds no number.
bool parse_address(const std::string& word, char* prefix, uint32_t* value) {
    std::string digits = word;
    *prefix = 0;
    if (digits.size() >= 2 && digits[1] == ':') {
        char p = static_cast<char>(std::tolower(static_cast<unsigned char>(digits[0])));
        if (p == 'p' || p == 'v' || p == 'r' || p == 'b') {
            *prefix = p;
            digits = digits.substr(2);
        }
    }
    if (digits.empty()) return false;
    return read_hex(digits.c_str(), value);
}

std::string extension_of(const std::string& file) {
    std::size_t dot = file.find_last_of('.');
    std::size_t sep = file.find_last_of("/\\");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return "";
    return lower(file.substr(dot));
}

bool is_absolute(const std::string& file) {
    if (!file.empty() && (file[0] == '/' || file[0] == '\\')) return true;
    return file.size() >= 2 && file[1] == ':' && std::isalpha(static_cast<unsigned char>(file[0]));
}

std::string full_path_of(const char* name) {
#ifdef _WIN32
    char* full = _fullpath(nullptr, name, 0);
#else
    char* full = realpath(name, nullptr);
#endif
    std::string result = full ? full : name;
    std::free(full);
    return result;
}

class Script {
public:
    Script(std::string content, std::string directory)
        : content_(std::move(content)), directory_(std::move(directory)) {
        // The lines that can start a called block, found once: a call then looks among
        // them instead of reading the whole file again.
        std::string line;
        while (next_line(&line))
            if (!line.empty() && line[0] == '{') block_lines_.push_back({lower(line.substr(1)), position_});
        position_ = 0;
    }

    bool run() {
        std::string line;
        while (next_line(&line)) {
            if (++lines_run_ > SCRIPT_RUN_LIMIT) {
                std::printf("Script stopped after %u lines: blocks that call without end?\n",
                            static_cast<unsigned>(SCRIPT_RUN_LIMIT));
                std::fflush(stdout);
                return false;
            }
            std::vector<std::string> words = split_words(line);
            if (words.empty()) continue;  // empty line or comment
            if (words[0][0] == '{') {
                skip_block();
            } else if (words[0][0] == '}') {
                if (calls_.empty()) return false;  // a "}" without a call ends the script
                position_ = calls_.back();
                calls_.pop_back();
            } else {
                words.resize(MAX_WORDS);
                if (!execute(lower(words[0]), words[1], words[2], words[3])) return false;
            }
        }
        return true;
    }

private:
    // The next line from position_: at most SCRIPT_LINE_LIMIT characters are kept, the
    // rest of a longer line is dropped. False at the end of the file.
    bool next_line(std::string* line) {
        if (position_ >= content_.size()) return false;
        std::size_t end = content_.find('\n', position_);
        if (end == std::string::npos) end = content_.size();
        std::size_t length = end - position_;
        *line = content_.substr(position_, length < SCRIPT_LINE_LIMIT ? length : SCRIPT_LINE_LIMIT);
        position_ = end < content_.size() ? end + 1 : end;
        return true;
    }

    // A block met in sequence is not run: skip up to and including the next line that
    // begins with "}" (in its first column).
    // Skipped lines count towards the run limit too: a call tree can return in front of
    // a long block again and again.
    void skip_block() {
        std::string line;
        while (next_line(&line)) {
            if (++lines_run_ > SCRIPT_RUN_LIMIT) return;  // run() stops at its next line
            if (!line.empty() && line[0] == '}') return;
        }
    }

    // Calls block w: the first line of the file that begins with "{" followed at once by w,
    // in any case; the line may go on after w, so a call "init" also finds "{init2". A
    // block that does not exist is passed over.
    bool call(const std::string& w) {
        for (const BlockLine& block : block_lines_) {
            if (block.name.compare(0, w.size(), w) != 0) continue;
            if (calls_.size() >= SCRIPT_CALL_DEPTH) return false;
            calls_.push_back(position_);
            position_ = block.after;
            return true;
        }
        return true;
    }

    bool execute(const std::string& command, const std::string& a1, const std::string& a2, const std::string& a3) {
        if (command == "rd") read_file(a1);
        else if (command == "bp") breakpoint(a1, lower(a2), lower(a3));
        else if (command == "watch") watch(a1);
        else if (command == "bram") bram(lower(a1));
        else if (command == "list" || command == "nlist") {}
        else return call(command);
        return true;
    }

    // rd file[,address]: the loader is chosen by the extension; results are not reported.
    void read_file(const std::string& argument) {
        if (argument.empty()) return;
        std::string file = argument;
        bool has_address = false;
        uint32_t address = 0;
        std::size_t comma = argument.find_last_of(',');
        if (comma != std::string::npos) {
            file = argument.substr(0, comma);
            std::string text = argument.substr(comma + 1);
            if (text.size() >= 2 && text[1] == ':' && std::tolower(static_cast<unsigned char>(text[0])) == 'p')
                text = text.substr(2);
            has_address = !text.empty() && read_hex(text.c_str(), &address);
        }
        if (file.empty()) return;
        std::string path = is_absolute(file) ? file : directory_ + file;
        std::string extension = extension_of(file);
        if (extension == ".hex") load_hex_file(path.c_str(), has_address ? address : 0);
        else if (extension == ".zxs") load_state(path.c_str());
        else if (extension == ".sym") load_symbol_file(path.c_str());
        else if (has_address) load_binary_file(path.c_str(), address);
    }

    // bp address: an execution breakpoint; bp address read|write [value]: a data one.
    void breakpoint(const std::string& where, const std::string& access, const std::string& value_text) {
        char prefix;
        uint32_t address;
        if (!parse_address(where, &prefix, &address)) return;
        bool read = access == "read", write = access == "write";
        if (!read && !write) {
            add_breakpoint(address, prefix == 'p' ? BP_EXEC_PHYSICAL : BP_EXEC, BP_ANY_VALUE, true);
            return;
        }
        uint16_t value = BP_ANY_VALUE;
        uint32_t v;
        if (!value_text.empty() && value_text != "any" && read_hex(value_text.c_str(), &v) && v <= 0xFF)
            value = static_cast<uint16_t>(v);
        uint8_t type;
        switch (prefix) {
            case 'p': type = read ? BP_READ_PMEM : BP_WRITE_PMEM; break;
            case 'v': type = read ? BP_READ_VRAM : BP_WRITE_VRAM; break;
            case 'b': type = read ? BP_READ_BRAM : BP_WRITE_BRAM; break;
            case 'r':
                if (address >= 0x10) {
                    type = read ? BP_READ_REG : BP_WRITE_REG;
                } else {  // a working register: its byte of internal RAM in the current window
                    type = read ? BP_READ_MEM : BP_WRITE_MEM;
                    address = ((reg_file[PS0] & 0xF8u) + address) & 0xFFu;
                }
                break;
            default: type = read ? BP_READ_MEM : BP_WRITE_MEM; break;
        }
        add_breakpoint(address, type, value, true);
    }

    void watch(const std::string& where) {
        char prefix;
        uint32_t address;
        if (!parse_address(where, &prefix, &address)) return;
        uint8_t type = prefix == 'p'   ? WATCH_PHYSICAL
                       : prefix == 'v' ? WATCH_VRAM
                       : prefix == 'r' ? WATCH_REG
                       : prefix == 'b' ? WATCH_BRAM
                                       : WATCH_LOGICAL;
        add_watch(type, address);
    }

    void bram(const std::string& state) {
        if (state == "on") {
            history_machine_changed();
            bram_enabled = true;
            remap_bram();
        } else if (state == "off") {
            history_machine_changed();
            bram_enabled = false;
        }
    }

    // A line beginning with "{": what follows the brace, lower-cased, and the position
    // after the line.
    struct BlockLine {
        std::string name;
        std::size_t after;
    };

    std::string content_;
    std::string directory_;
    std::size_t position_ = 0;
    std::vector<std::size_t> calls_;
    std::vector<BlockLine> block_lines_;
    std::size_t lines_run_ = 0;
};

}  // namespace

bool run_script_file(const char* name) {
    std::FILE* f = std::fopen(name, "rb");
    if (!f) {
        report_missing_file(name);
        return false;
    }
    std::string content;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) content.append(buffer, n);
    std::fclose(f);

    std::string full = full_path_of(name);
    if (debug_mode) host_message_box(full.c_str(), "Script path", BOX_OK | BOX_EXCLAMATION);
    std::size_t sep = full.find_last_of("/\\");
    std::string directory = sep == std::string::npos ? "" : full.substr(0, sep + 1);
    return Script(std::move(content), std::move(directory)).run();
}
