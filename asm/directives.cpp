// The directives: IF/ELSE/ENDIF conditional assembly, ORG/BANK/PHYS placement, DB/DW data,
// DS/ALIGN space, INCLUDE, INCBIN, END and ILLEGAL; one function each.
#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "asm/assembler_impl.h"

namespace zentrix_asm {

namespace {

constexpr unsigned MAX_INCLUDE_DEPTH = 16;

std::string byte_text(int64_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", static_cast<unsigned>(v & 0xFF));
    return text;
}

}  // namespace

bool is_directive(const std::string& w) {
    static const std::unordered_set<std::string> names = {"ORG",  "BANK",  "PHYS", "DB",    "DW",    "DS",
                                                          "INCLUDE", "INCBIN", "IF", "ELSE", "ENDIF", "ALIGN",
                                                          "END", "MACRO", "ENDM", "REPT",  "ENDR",  "ILLEGAL"};
    return names.count(w) != 0;
}

// Every directive but IF/ELSE/ENDIF, which statement() hands to conditional() even in the
// parts that are skipped.
void Assembler::directive(SourceFile& f, Statement& s, unsigned depth) {
    const std::string& w = s.word;
    if (w == "ORG" || w == "PHYS" || w == "BANK") return org_directive(f, s);
    if (w == "END") return end_directive(f, s);
    if (w == "DB" || w == "DW") return data_directive(f, s);
    if (w == "DS" || w == "ALIGN") return space_directive(f, s);
    if (w == "INCLUDE") return include_directive(f, s, depth);
    if (w == "INCBIN") return incbin_directive(f, s);
    // MACRO and REPT take their bodies in walk(): an ENDM or ENDR met here has no opening.
    if (w == "ENDM" || w == "ENDR") {
        error(f, s.line, s.word_column, w + (w == "ENDM" ? " without MACRO" : " without REPT"));
        list_without_bytes(f, s);
    }
    if (w == "ILLEGAL") return illegal_directive(f, s);
}

// IF value, ELSE, ENDIF: each IF opens a part, assembled when its value is not 0 and the
// part around it is assembled; the values of IFs in skipped parts are not looked at.
void Assembler::conditional(SourceFile& f, Statement& s) {
    if (!s.error.empty()) {
        if (active()) error(f, s.line, s.error_column, s.error);
        return;
    }
    if (s.word == "IF") {
        bool take = false;
        if (active()) {
            if (s.raw.size() != 1) {
                error(f, s.line, s.word_column, "IF takes one value");
            } else {
                int64_t v;
                bool known;
                raw_value(f, s, s.raw[0], v, known);
                take = v != 0;
            }
        }
        bool outer = active();
        conds_.push_back({outer, outer && take, false, &f, s.line, s.word_column});
    } else if (conds_.empty()) {
        error(f, s.line, s.word_column, s.word + " without IF");
    } else if (s.word == "ELSE") {
        Cond& c = conds_.back();
        if (c.seen_else) error(f, s.line, s.word_column, "a second ELSE");
        c.seen_else = true;
        // Taken when the IF part was not (and the whole IF is in an active part).
        c.active = c.outer && !c.active;
    } else {
        conds_.pop_back();
    }
    if (active()) list_without_bytes(f, s);
}

// ORG address (logical and physical), PHYS address (physical only), BANK n (the physical
// address in 8 KB bank n at the logical address's offset).
void Assembler::org_directive(SourceFile& f, Statement& s) {
    const std::string& w = s.word;
    if (!operand_count(f, s, 1, 1)) return;
    int64_t v = 0;
    bool known = false;
    if (raw_value(f, s, s.raw[0], v, known)) {
        const int64_t limit = w == "ORG" ? 0xFFFF : w == "PHYS" ? PHYSICAL_SIZE - 1 : 0xFF;
        if (v < 0 || v > limit) {
            error(f, s.line, s.raw[0][0].column, w + " value out of range");
        } else if (w == "ORG") {
            logical_ = physical_ = v;
            bank_chosen_ = mapping_warned_ = false;
        } else if (w == "PHYS") {
            physical_ = v;
            bank_chosen_ = true;
        } else {
            physical_ = v * 0x2000 + (logical_ & 0x1FFF);
            bank_chosen_ = true;
        }
    }
    list_without_bytes(f, s);
}

// END: the pass stops here; no line after it, in any file, is assembled.
void Assembler::end_directive(const SourceFile& f, const Statement& s) {
    ended_ = true;
    list_without_bytes(f, s);
}

// DB bytes and strings, DW big-endian words.
void Assembler::data_directive(SourceFile& f, Statement& s) {
    if (s.raw.empty()) {
        operand_count(f, s, 1, 1);
        return;
    }
    std::vector<uint8_t> out;
    const bool word = s.word == "DW";
    for (const auto& t : s.raw) {
        if (!word && t.size() == 1 && t[0].type == T_STRING) {
            out.insert(out.end(), t[0].text.begin(), t[0].text.end());
            continue;
        }
        int64_t v = 0;
        bool known = false;
        if (raw_value(f, s, t, v, known)) {
            const int64_t lo = word ? -0x8000 : -0x80, hi = word ? 0xFFFF : 0xFF;
            if (v < lo || v > hi) error(f, s.line, t[0].column, "value does not fit in a " + std::string(word ? "word" : "byte"));
        }
        if (word) out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    }
    emit(f, s, out);
}

// DS size [, fill] and ALIGN boundary [, fill]: space, filled with the byte when one is
// given, else skipped (it holds FFh in the image unless other bytes are placed there).
void Assembler::space_directive(SourceFile& f, Statement& s) {
    const std::string& w = s.word;
    if (!operand_count(f, s, 1, 2)) return;
    int64_t v = 0;
    bool known = false;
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
        list_without_bytes(f, s);
        advance(f, s, n);
    }
}

// INCLUDE "file": its lines are assembled here, as if they stood in place of the directive.
void Assembler::include_directive(SourceFile& f, Statement& s, unsigned depth) {
    std::string name;
    if (!operand_count(f, s, 1, 1) || !file_name(f, s, s.raw[0], name)) return;
    list_without_bytes(f, s);
    if (depth + 1 >= MAX_NESTING) {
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
}

// INCBIN "file" [, offset [, length]]: the file's bytes, read once per assembly.
void Assembler::incbin_directive(SourceFile& f, Statement& s) {
    std::string name;
    if (!operand_count(f, s, 1, 3) || !file_name(f, s, s.raw[0], name)) return;
    const std::string path = find(f, name);
    auto it = binaries_.find(path);
    if (it == binaries_.end()) {
        std::string data;
        if (!reader_(path, data)) {
            error(f, s.line, s.raw[0][0].column, "cannot read " + path + asm_read_failure(path));
            list_without_bytes(f, s);
            return;
        }
        it = binaries_.emplace(path, std::move(data)).first;
    }
    const std::string& data = it->second;
    int64_t v = 0;
    bool known = false;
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
}

// False, with the error reported and the line listed, unless the directive has lo to hi
// operands.
bool Assembler::operand_count(const SourceFile& f, const Statement& s, std::size_t lo, std::size_t hi) {
    if (s.raw.size() >= lo && s.raw.size() <= hi) return true;
    error(f, s.line, s.word_column,
          s.word + (lo == hi ? " takes " + std::to_string(lo) + (lo == 1 ? " value" : " values")
                             : " takes " + std::to_string(lo) + " to " + std::to_string(hi) + " values"));
    list_without_bytes(f, s);
    return false;
}

// The file name of INCLUDE and INCBIN: a string alone; false, with the error reported,
// for anything else.
bool Assembler::file_name(const SourceFile& f, const Statement& s, const std::vector<Token>& t, std::string& name) {
    if (t.size() != 1 || t[0].type != T_STRING) {
        error(f, s.line, t.empty() ? s.word_column : t[0].column, s.word + " needs a file name in quotes");
        return false;
    }
    name = t[0].text;
    return true;
}

// ILLEGAL(op), as the disassembly shows an illegal opcode or operand form: the opcode and
// the operand bytes the disassembly counts into the form, so that the text assembles to
// an instruction that disassembles to the same text and length. Operand bytes that the
// text does not show are the lowest that make the form illegal.
void Assembler::illegal_directive(SourceFile& f, Statement& s) {
    std::vector<uint8_t> out;
    int64_t v = 0;
    bool known = false;
    if (operand_count(f, s, 1, 1) && raw_value(f, s, s.raw[0], v, known)) {
        std::string prefix;
        const std::vector<uint8_t> bytes = v >= 0 && v <= 0xFF ? illegal_form_bytes(static_cast<uint8_t>(v), prefix)
                                                              : std::vector<uint8_t>{};
        if (v < 0 || v > 0xFF) {
            error(f, s.line, s.raw[0][0].column, "an opcode is a byte");
        } else if (bytes.empty()) {
            error(f, s.line, s.raw[0][0].column, "opcode " + byte_text(v) + " has no illegal form");
        } else if (!s.prefix.empty() && s.prefix != prefix) {
            error(f, s.line, s.word_column, "the illegal form of opcode " + byte_text(v) + " is written " +
                                                (prefix.empty() ? "" : prefix + " ") + "ILLEGAL(" + byte_text(v) + ")");
        } else {
            out = bytes;
        }
    }
    emit(f, s, out);
}

}  // namespace zentrix_asm
