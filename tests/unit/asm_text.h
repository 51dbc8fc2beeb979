// Programs the tests write as assembler text: sources held in memory ("main.asm" and
// whatever it includes), assembled with the project's own assembler.
#pragma once
#include <map>
#include <string>

#include "asm/assembler.h"

struct Sources {
    std::map<std::string, std::string> files;
    AsmReader reader() const {
        return [this](const std::string& path, std::string& out) {
            auto it = files.find(path);
            if (it == files.end()) return false;
            out = it->second;
            return true;
        };
    }
};

inline AsmResult assemble_text(const std::string& text, std::map<std::string, std::string> more = {}) {
    Sources s;
    s.files = std::move(more);
    s.files["main.asm"] = text;
    AsmResult r;
    assemble("main.asm", r, s.reader());
    return r;
}
