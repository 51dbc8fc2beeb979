/*
 * Hands out command lines one at a time: open must succeed before read, which uses libedit on a
 * terminal when built with it and otherwise gathers characters itself.
 */
#include "headless/line_reader.h"

#include <cstdlib>

#include <unistd.h>  // isatty (MinGW-w64 has it too)
#ifdef ZENTRIX_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

namespace {
constexpr const char* PROMPT = "(zx) ";
}

bool LineReader::open(const std::string& name, std::FILE* prompt_to) {
    prompt_to_ = prompt_to;
    if (name.empty() || name == "-") {
        file_ = stdin;
        terminal_ = isatty(fileno(stdin)) != 0;
#ifdef ZENTRIX_HAVE_LIBEDIT
        if (terminal_) using_history();
#endif
        return true;
    }
    file_ = std::fopen(name.c_str(), "rb");
    // Only a file opened here is closed by the destructor; stdin stays open.
    own_ = file_ != nullptr;
    return own_;
}

LineReader::~LineReader() {
    if (own_) std::fclose(file_);
}

bool LineReader::read(std::string* line, std::size_t limit) {
    line->clear();
#ifdef ZENTRIX_HAVE_LIBEDIT
    if (terminal_) {
        char* text = readline(PROMPT);
        if (!text) return false;
        *line = text;
        std::free(text);
        if (line->size() > limit) line->resize(limit + 1);
        if (!line->empty()) add_history(line->c_str());
        return true;
    }
#endif
    if (terminal_ && prompt_to_) {
        std::fputs(PROMPT, prompt_to_);
        std::fflush(prompt_to_);
    }
    int c;
    bool any = false;
    while ((c = std::fgetc(file_)) != EOF) {
        any = true;
        if (c == '\n') break;
        // Keeps up to limit + 2 characters, so a CR after limit + 1 of them can be dropped before
        // the cut.
        if (line->size() <= limit + 1) line->push_back(static_cast<char>(c));
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    if (line->size() > limit) line->resize(limit + 1);
    // A blank line returns true with *line empty; only the end of input gives false.
    return any;
}
