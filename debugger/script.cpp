#include "debugger/script.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/host.h"
#include "core/loaders.h"
#include "core/machine.h"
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
    Script(std::string content, std::string directory, std::string name, ScriptReport* report)
        : content_(std::move(content)), directory_(std::move(directory)), name_(std::move(name)), report_(report) {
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
                if (!execute(words[0], words[1], words[2], words[3])) return false;
            }
        }
        return true;
    }

private:
    // The next line from position_: at most SCRIPT_LINE_LIMIT characters are kept, the
    // rest of a longer line is dropped. False at the end of the file.
    bool next_line(std::string* line) {
        if (position_ >= content_.size()) return false;
        line_start_ = position_;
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
    bool call(const std::string& word) {
        const std::string w = lower(word);
        for (const BlockLine& block : block_lines_) {
            if (block.name.compare(0, w.size(), w) != 0) continue;
            if (calls_.size() >= SCRIPT_CALL_DEPTH) return false;
            calls_.push_back(position_);
            position_ = block.after;
            return true;
        }
        note(&ScriptReport::unknown_words, "'" + word + "' is neither a command nor a block of this file");
        return true;
    }

    // "FILE:LINE" of the line being run.
    std::string here() const {
        const auto line = 1 + std::count(content_.begin(), content_.begin() + static_cast<long>(line_start_), '\n');
        return name_ + ":" + std::to_string(line);
    }

    // A line of the report; without one, the unknown words go to standard error.
    void note(std::vector<std::string> ScriptReport::*kind, const std::string& what) {
        ScriptReport& r = report_ ? *report_ : own_report_;
        if ((r.*kind).size() >= SCRIPT_REPORTS) {
            ++r.not_kept;
            return;
        }
        (r.*kind).push_back(here() + ": " + what);
        if (!report_ && kind == &ScriptReport::unknown_words) std::fprintf(stderr, "%s\n", (r.*kind).back().c_str());
    }

    bool execute(const std::string& word, const std::string& a1, const std::string& a2, const std::string& a3) {
        const std::string command = lower(word);
        if (command == "rd") read_file(a1);
        else if (command == "bp") breakpoint(a1, lower(a2), lower(a3));
        else if (command == "watch") watch(a1);
        else if (command == "bram") bram(lower(a1));
        else if (command == "list" || command == "nlist") {}
        else return call(word);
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
        const std::string path = is_absolute(file) ? file : directory_ + file;
        const std::string extension = extension_of(file);
        const bool image = extension != ".hex" && extension != ".zxs" && extension != ".sym";
        if (image && !has_address) note(&ScriptReport::loads_without_address, "rd " + argument);
        else if (!load_file_by_extension(path, has_address, address)) note(&ScriptReport::failed_loads, "rd " + argument);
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
        data_breakpoint_for(prefix, write, &address, &type);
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
    std::string name_;
    ScriptReport* report_;
    ScriptReport own_report_;      // without the caller's: what was named on standard error
    std::size_t position_ = 0;
    std::size_t line_start_ = 0;  // where the line being run begins
    std::vector<std::size_t> calls_;
    std::vector<BlockLine> block_lines_;
    std::size_t lines_run_ = 0;
};

}  // namespace

bool load_file_by_extension(const std::string& path, bool has_address, uint32_t address) {
    const std::string extension = extension_of(path);
    if (extension == ".hex") return load_hex_file(path.c_str(), has_address ? address : 0);
    if (extension == ".zxs") return load_state(path.c_str());
    if (extension == ".sym") return load_symbol_file(path.c_str());
    return has_address && load_binary_file(path.c_str(), address);
}

bool run_script_file(const char* name, ScriptReport* report) {
    std::string content;
    if (read_input_file(name, SCRIPT_FILE_LIMIT, content) != ReadResult::OK) {
        report_missing_file(name);
        return false;
    }

    std::string full = full_path_of(name);
    if (debug_mode) host_message_box(full.c_str(), "Script path", BOX_OK | BOX_EXCLAMATION);
    std::size_t sep = full.find_last_of("/\\");
    std::string directory = sep == std::string::npos ? "" : full.substr(0, sep + 1);
    return Script(std::move(content), std::move(directory), name, report).run();
}
