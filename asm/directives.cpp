// The directives: ORG/BANK/PHYS placement, DB/DW data, DS/ALIGN space, INCLUDE, INCBIN
// and END (IF/ELSE/ENDIF are read by statement(), in every part, skipped or not).
#include <algorithm>

#include "asm/assembler_impl.h"

namespace zentrix_asm {

namespace {

constexpr unsigned MAX_INCLUDE_DEPTH = 16;

}  // namespace

bool is_directive(const std::string& w) {
    static const char* const names[] = {"ORG", "BANK", "PHYS", "DB", "DW", "DS", "INCLUDE", "INCBIN",
                                        "IF", "ELSE", "ENDIF", "ALIGN", "END"};
    for (const char* n : names)
        if (w == n) return true;
    return false;
}

void Assembler::directive(SourceFile& f, Statement& s, unsigned depth) {
    const std::string& w = s.word;
    auto count = [&](std::size_t lo, std::size_t hi) {
        if (s.raw.size() < lo || s.raw.size() > hi) {
            error(f, s.line, s.word_column,
                  w + (lo == hi ? " takes " + std::to_string(lo) + (lo == 1 ? " value" : " values")
                                : " takes " + std::to_string(lo) + " to " + std::to_string(hi) + " values"));
            if (emit_listing_) list_line(f, s, logical_, physical_, nullptr, 0);
            return false;
        }
        return true;
    };
    auto string_of = [&](const std::vector<Token>& t, std::string& out) {
        if (t.size() != 1 || t[0].type != T_STRING) {
            error(f, s.line, t.empty() ? s.word_column : t[0].column, w + " needs a file name in quotes");
            return false;
        }
        out = t[0].text;
        return true;
    };
    int64_t v = 0;
    bool known = false;
    if (w == "ORG" || w == "PHYS" || w == "BANK") {
        if (!count(1, 1)) return;
        if (raw_value(f, s, s.raw[0], v, known)) {
            const int64_t limit = w == "ORG" ? 0xFFFF : w == "PHYS" ? PHYSICAL_SIZE - 1 : 0xFF;
            if (v < 0 || v > limit) {
                error(f, s.line, s.raw[0][0].column, w + " value out of range");
            } else if (w == "ORG") {
                logical_ = physical_ = v;
            } else if (w == "PHYS") {
                physical_ = v;
            } else {
                physical_ = v * 0x2000 + (logical_ & 0x1FFF);
            }
        }
        if (emit_listing_) list_line(f, s, logical_, physical_, nullptr, 0);
        return;
    }
    if (w == "END") {
        ended_ = true;
        if (emit_listing_) list_line(f, s, logical_, physical_, nullptr, 0);
        return;
    }
    if (w == "DB" || w == "DW") {
        if (s.raw.empty()) {
            count(1, 1);
            return;
        }
        std::vector<uint8_t> out;
        const bool word = w == "DW";
        for (const auto& t : s.raw) {
            if (!word && t.size() == 1 && t[0].type == T_STRING) {
                out.insert(out.end(), t[0].text.begin(), t[0].text.end());
                continue;
            }
            if (raw_value(f, s, t, v, known)) {
                const int64_t lo = word ? -0x8000 : -0x80, hi = word ? 0xFFFF : 0xFF;
                if (v < lo || v > hi) error(f, s.line, t[0].column, "value does not fit in a " + std::string(word ? "word" : "byte"));
            }
            if (word) out.push_back(static_cast<uint8_t>(v >> 8));
            out.push_back(static_cast<uint8_t>(v));
        }
        emit(f, s, out);
        return;
    }
    if (w == "DS" || w == "ALIGN") {
        if (!count(1, 2)) return;
        int64_t fill = -1;
        if (!raw_value(f, s, s.raw[0], v, known)) v = 0;
        if (s.raw.size() == 2 && raw_value(f, s, s.raw[1], fill, known) && (fill < -0x80 || fill > 0xFF)) {
            error(f, s.line, s.raw[1][0].column, "value does not fit in a byte");
        }
        int64_t n = v;
        if (w == "ALIGN") {
            if (v < 1 || v > 0x10000) {
                error(f, s.line, s.raw[0][0].column, "ALIGN takes 1 to 65536");
                n = 0;
            } else {
                n = (v - logical_ % v) % v;
            }
        } else if (v < 0 || v > PHYSICAL_SIZE) {
            error(f, s.line, s.raw[0][0].column, "DS size out of range");
            n = 0;
        }
        if (fill >= -0x80 && s.raw.size() == 2) {
            emit(f, s, std::vector<uint8_t>(static_cast<std::size_t>(std::min<int64_t>(n, PHYSICAL_SIZE)),
                                            static_cast<uint8_t>(fill)));
        } else {
            if (emit_listing_) list_line(f, s, logical_, physical_, nullptr, 0);
            advance(f, s, n);
        }
        return;
    }
    if (w == "INCLUDE") {
        std::string name;
        if (!count(1, 1) || !string_of(s.raw[0], name)) return;
        if (emit_listing_) list_line(f, s, logical_, physical_, nullptr, 0);
        if (depth + 1 >= MAX_INCLUDE_DEPTH) {
            error(f, s.line, s.raw[0][0].column, "INCLUDE nested too deeply");
            return;
        }
        std::string why;
        SourceFile* inc = load(find(f, name), why);
        if (!inc) {
            error(f, s.line, s.raw[0][0].column, why);
            return;
        }
        walk(*inc, depth + 1);
        return;
    }
    if (w == "INCBIN") {
        std::string name;
        if (!count(1, 3) || !string_of(s.raw[0], name)) return;
        const std::string path = find(f, name);
        auto it = binaries_.find(path);
        if (it == binaries_.end()) {
            std::string data;
            if (!reader_(path, data)) {
                error(f, s.line, s.raw[0][0].column, "cannot read " + path);
                if (emit_listing_) list_line(f, s, logical_, physical_, nullptr, 0);
                return;
            }
            it = binaries_.emplace(path, std::move(data)).first;
        }
        const std::string& data = it->second;
        int64_t offset = 0, length = static_cast<int64_t>(data.size());
        if (s.raw.size() >= 2 && raw_value(f, s, s.raw[1], offset, known) &&
            (offset < 0 || offset > static_cast<int64_t>(data.size()))) {
            error(f, s.line, s.raw[1][0].column, "INCBIN offset beyond the end of the file");
            offset = 0;
        }
        length = static_cast<int64_t>(data.size()) - offset;
        if (s.raw.size() == 3 && raw_value(f, s, s.raw[2], v, known)) {
            if (v < 0 || v > length) error(f, s.line, s.raw[2][0].column, "INCBIN length beyond the end of the file");
            else length = v;
        }
        emit(f, s, std::vector<uint8_t>(data.begin() + offset, data.begin() + offset + length));
        return;
    }
}

}  // namespace zentrix_asm
