// Sources into statements: a file's lines into tokens, tokens into a label, a mnemonic or
// directive and its operands, operand tokens into operand forms.
#include <cctype>

#include "asm/assembler_impl.h"
#include "core/machine.h"
#include "cpu/instruction_forms.h"

namespace zentrix_asm {

namespace {

int condition_index(const std::string& upper) {
    for (int i = 0; i < 16; ++i)
        if (upper == condition_names[i]) return i;
    return -1;
}

}  // namespace

std::string upper(const std::string& s) {
    std::string t = s;
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

// Register-file names ("LCC", "PS0", "R00" ..): register-space operands.
int register_index(const std::string& name) {
    static const auto table = [] {
        std::unordered_map<std::string, int> t;
        for (int i = 0; i < 128; ++i)
            if (register_names[i][0]) t[upper(register_names[i])] = i;
        return t;
    }();
    auto it = table.find(upper(name));
    return it == table.end() ? -1 : it->second;
}

// A register-like word: rN, rrN, RN, RRN, pN with N a number as the debugger writes it.
bool register_word(const std::string& t, Operand& o, std::string& error) {
    auto number_after = [&](std::size_t n, int64_t& v) { return t.size() > n && number_word(t.substr(n), v); };
    int64_t v;
    if (t.compare(0, 2, "rr") == 0 && number_after(2, v)) {
        if (v > 14 || (v & 1)) error = "no register pair " + t + " (rr0, rr2 .. rr14)";
        o.kind = K_PAIR;
    } else if (t[0] == 'r' && number_after(1, v)) {
        if (v > 15) error = "no working register " + t + " (r0-r15)";
        o.kind = K_REG;
    } else if (t.compare(0, 2, "RR") == 0 && number_after(2, v)) {
        if (v > 255) error = "register address " + t + " out of range";
        o.kind = K_RRSP;
    } else if (t[0] == 'R' && number_after(1, v)) {
        if (v > 255) error = "register address " + t + " out of range";
        o.kind = K_RSP;
    } else if (t[0] == 'p' && number_after(1, v)) {
        if (v < 0x10 || v > 0x17) error = "no port register " + t + " (p10h-p17h)";
        o.kind = K_PORT;
    } else {
        return false;
    }
    o.reg = static_cast<int>(v & 0xFF);
    return true;
}

std::string Assembler::find(const SourceFile& f, const std::string& name) {
    const std::string here = f.dir + name;
    if (files_.count(here) || binaries_.count(here) || dirs_.empty()) return here;
    std::string probe;
    if (reader_(here, probe)) return here;
    for (const std::string& d : dirs_) {
        std::string p = d.empty() || d.back() == '/' || d.back() == '\\' ? d + name : d + "/" + name;
        if (files_.count(p) || binaries_.count(p) || reader_(p, probe)) return p;
    }
    return here;
}

SourceFile* Assembler::load(const std::string& path, std::string& why) {
    auto it = files_.find(path);
    if (it != files_.end()) return it->second.get();
    std::string text;
    if (!reader_(path, text)) {
        why = "cannot read " + path;
        return nullptr;
    }
    auto f = std::make_unique<SourceFile>();
    f->path = path;
    std::size_t slash = path.find_last_of("/\\");
    f->dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    parse_file(*f, text);
    SourceFile* p = f.get();
    files_[path] = std::move(f);
    return p;
}

void Assembler::parse_file(SourceFile& f, const std::string& text) {
    std::size_t pos = 0;
    int number = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        f.lines.push_back(line);
        pos = end + 1;
    }
    f.statements.resize(f.lines.size());
    for (const std::string& line : f.lines) {
        Statement& s = f.statements[static_cast<std::size_t>(number)];
        s.line = ++number;
        std::vector<Token> tokens;
        std::string why;
        int column = 0;
        if (!tokenize(line, tokens, why, column)) {
            s.error = why;
            s.error_column = column;
            continue;
        }
        parse_line(f, s, tokens);
    }
}

void Assembler::parse_line(SourceFile& f, Statement& s, const std::vector<Token>& t) {
    std::size_t i = 0;
    auto fail = [&](int column, const std::string& why) {
        if (s.error.empty()) {
            s.error = why;
            s.error_column = column;
        }
    };
    if (t.empty()) return;
    // name EQU expr, name = expr
    if (t.size() >= 2 && t[0].type == T_IDENT &&
        ((t[1].type == T_IDENT && upper(t[1].text) == "EQU") || (t[1].type == T_OP && t[1].text == "="))) {
        s.label = t[0].text;
        s.label_column = t[0].column;
        s.op = Op::Equ;
        s.word = "EQU";
        s.word_column = t[1].column;
        s.raw.emplace_back(t.begin() + 2, t.end());
        if (s.raw.back().empty()) fail(t[1].column, "EQU needs a value");
        return;
    }
    if (t.size() >= 2 && t[0].type == T_IDENT && t[1].type == T_OP && t[1].text == ":") {
        s.label = t[0].text;
        s.label_column = t[0].column;
        i = 2;
    }
    if (i == t.size()) return;
    if (t[i].type != T_IDENT) return fail(t[i].column, "expected a mnemonic or directive, found '" + t[i].text + "'");
    s.word = upper(t[i].text);
    if (!s.word.empty() && s.word[0] == '.' && is_directive(s.word.substr(1))) s.word.erase(0, 1);
    s.word_column = t[i].column;
    s.op = Op::Cmd;
    ++i;
    // Operands: split at commas outside parentheses.
    std::vector<Token> current;
    int depth = 0;
    bool any = i < t.size();
    for (; i < t.size(); ++i) {
        if (t[i].type == T_OP && t[i].text == "," && depth == 0) {
            s.raw.push_back(current);
            current.clear();
            continue;
        }
        if (t[i].type == T_OP && t[i].text == "(") ++depth;
        if (t[i].type == T_OP && t[i].text == ")") --depth;
        current.push_back(t[i]);
    }
    if (any) s.raw.push_back(current);
    for (const auto& r : s.raw)
        if (r.empty()) return fail(s.word_column, "empty operand");
    if (is_directive(s.word)) return;
    if (mnemonic_table().find(s.word) == mnemonic_table().end())
        return fail(s.word_column, "unknown mnemonic '" + s.word + "'");
    for (const auto& r : s.raw) {
        Operand o{};
        if (!parse_operand(f, s, r, o)) return;
        s.operands.push_back(o);
    }
    s.raw.clear();
}

bool Assembler::parse_operand(SourceFile& f, Statement& s, const std::vector<Token>& t, Operand& o) {
    auto fail = [&](int column, const std::string& why) {
        if (s.error.empty()) {
            s.error = why;
            s.error_column = column;
        }
        return false;
    };
    auto is_op = [&](std::size_t k, const char* text) {
        return k < t.size() && t[k].type == T_OP && t[k].text == text;
    };
    auto reg_at = [&](std::size_t k, Operand& r) {
        std::string why;
        if (k >= t.size() || t[k].type != T_IDENT || !register_word(t[k].text, r, why)) return false;
        if (!why.empty()) return fail(t[k].column, why);
        return r.kind == K_REG || r.kind == K_PAIR;
    };
    auto expression = [&](std::size_t b, std::size_t e, int& out) {
        std::string why;
        int column = 0;
        out = parse_expression(f.pool, t, b, e, why, column);
        if (out < 0) return fail(column, why);
        return true;
    };
    const std::size_t n = t.size();
    o.column = t[0].column;
    Operand r{};
    if (is_op(0, "#")) {
        o.kind = K_IMM;
        if (n == 1) return fail(t[0].column, "# needs a value");
        return expression(1, n, o.expr);
    }
    if (is_op(0, "@")) {
        if (n == 2 && reg_at(1, r)) {
            o.kind = r.kind == K_REG ? K_IND8 : K_IND16;
            o.reg = r.reg;
            if (o.kind == K_IND8 && o.reg > 7) return fail(t[1].column, "only r0-r7 can be pointers");
            return true;
        }
        if (!s.error.empty()) return false;
        if (n >= 5 && is_op(n - 3, "(") && is_op(n - 1, ")") && reg_at(n - 2, r)) {
            if (r.kind != K_REG || r.reg > 7) return fail(t[n - 2].column, "the index of @nnnn(r) is r1-r7");
            o.kind = K_JIDX;
            o.reg = r.reg;
            return expression(1, n - 3, o.expr);
        }
        if (!s.error.empty()) return false;
        if (n == 1) return fail(t[0].column, "@ needs a pointer or an address");
        o.kind = K_JMEM;
        return expression(1, n, o.expr);
    }
    if (n == 4 && is_op(0, "(") && is_op(2, ")") && is_op(3, "+") && reg_at(1, r)) {
        o.kind = r.kind == K_REG ? K_POST8 : K_POST16;
        o.reg = r.reg;
        if (o.kind == K_POST8 && o.reg > 7) return fail(t[1].column, "only r0-r7 can be pointers");
        return true;
    }
    if (!s.error.empty()) return false;
    if (n == 4 && is_op(0, "-") && is_op(1, "(") && is_op(3, ")") && reg_at(2, r)) {
        o.kind = r.kind == K_REG ? K_PRE8 : K_PRE16;
        o.reg = r.reg;
        if (o.kind == K_PRE8 && o.reg > 7) return fail(t[2].column, "only r0-r7 can be pointers");
        return true;
    }
    if (!s.error.empty()) return false;
    if (n == 1 && t[0].type == T_IDENT) {
        std::string why;
        if (register_word(t[0].text, o, why)) {
            if (!why.empty()) return fail(t[0].column, why);
            return true;
        }
        const std::string u = upper(t[0].text);
        if (u == "BF") {
            o.kind = K_BF;
            return true;
        }
        int index = register_index(t[0].text);
        if (index >= 0) {
            o.kind = K_RSP;
            o.reg = index;
            o.named = true;
            return true;
        }
        o.cond = condition_index(u);
    }
    if (n >= 3 && t[0].type == T_IDENT && (t[0].text == "R" || t[0].text == "RR") && is_op(1, "(") &&
        is_op(n - 1, ")")) {
        o.kind = t[0].text == "R" ? K_RSP : K_RRSP;
        return expression(2, n - 1, o.expr);
    }
    if (n >= 4 && is_op(n - 3, "(") && is_op(n - 1, ")") && reg_at(n - 2, r)) {
        if (r.kind == K_REG && r.reg > 7) return fail(t[n - 2].column, "only r1-r7 can be index registers");
        o.kind = r.kind == K_REG ? K_IDX8 : K_IDX16;
        o.reg = r.reg;
        if (o.reg == 0) return fail(t[n - 2].column, std::string(r.kind == K_REG ? "r0" : "rr0") +
                                                          " cannot be an index register");
        return expression(0, n - 3, o.expr);
    }
    if (!s.error.empty()) return false;
    o.kind = K_EXPR;
    return expression(0, n, o.expr);
}

}  // namespace zentrix_asm
