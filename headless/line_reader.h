// Where zentrix-headless --debug reads its commands: a file, or standard input, where a
// terminal gets the prompt "(zx) " and a line editor with history (libedit, when the
// build found it).
#pragma once
#include <cstdio>
#include <string>

class LineReader {
public:
    // name: a file, or "" / "-" for standard input. prompt_to: where a prompt goes.
    // False when the file cannot be opened.
    bool open(const std::string& name, std::FILE* prompt_to);
    // The next line without its line end (a CR before it is dropped too); a longer line
    // than limit comes as limit + 1 characters, the rest of it skipped. False at the end.
    bool read(std::string* line, std::size_t limit);
    ~LineReader();

private:
    std::FILE* file_ = nullptr;
    bool own_ = false;
    bool terminal_ = false;
    std::FILE* prompt_to_ = nullptr;
};
