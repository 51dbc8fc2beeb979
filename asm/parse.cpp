// Sources into statements: a file's lines into tokens, tokens into a label, a mnemonic or
// directive and its operands, operand tokens into operand forms.
#include <cctype>

#include "asm/assembler_impl.h"
#include "core/machine.h"
#include "cpu/instruction_forms.h"

namespace zentrix_asm {

namespace {

// The condition that an upper-case word names (JMP cc, BR cc); -1 for any other word.
int condition_index(const std::string& upper) {
    for (int i = 0; i < 16; ++i)
        if (upper == condition_names[i]) return i;
    return -1;
}

// Keeps a statement's first fault: the one it reports.
void fault(Statement& s, int column, const std::string& why) {
    if (s.error.empty()) {
        s.error = why;
        s.error_column = column;
    }
}

// name EQU expr, name = expr: true when the line is one (the value's tokens are kept for
// the passes).
bool equ_line(Statement& s, const std::vector<Token>& t) {
    if (t.size() < 2 || t[0].type != T_IDENT ||
        !((t[1].type == T_IDENT && upper(t[1].text) == "EQU") || (t[1].type == T_OP && t[1].text == "=")))
        return false;
    s.label = t[0].text;
    s.label_column = t[0].column;
    s.op = Op::Equ;
    s.word = "EQU";
    s.word_column = t[1].column;
    s.raw.emplace_back(t.begin() + 2, t.end());
    if (s.raw.back().empty()) fault(s, t[1].column, "EQU needs a value");
    return true;
}

// The tokens from i on, split at the commas outside parentheses: one list per operand.
std::vector<std::vector<Token>> operand_tokens(const std::vector<Token>& t, std::size_t i) {
    std::vector<std::vector<Token>> operands;
    if (i >= t.size()) return operands;
    std::vector<Token> current;
    int depth = 0;
    for (; i < t.size(); ++i) {
        if (t[i].type == T_OP && t[i].text == "," && depth == 0) {
            operands.push_back(current);
            current.clear();
            continue;
        }
        if (t[i].type == T_OP && t[i].text == "(") ++depth;
        if (t[i].type == T_OP && t[i].text == ")") --depth;
        current.push_back(t[i]);
    }
    operands.push_back(current);
    return operands;
}

// One instruction operand's tokens into its form. The forms tried in turn return true when
// the tokens are of their form: the operand is then read, or its fault kept.
class OperandReader {
public:
    OperandReader(ExprPool& pool, Statement& s, const std::vector<Token>& t)
        : pool_(pool), s_(s), t_(t), n_(t.size()) {}

    // False when the operand has a fault (the statement keeps the first).
    bool read(Operand& o) {
        o.column = t_[0].column;
        if (is_op(0, "#")) {
            immediate(o);
        } else if (is_op(0, "@")) {
            at_form(o);
        } else if (!stepped_pointer(o) && !single_word(o) && !register_space(o) && !indexed(o)) {
            o.kind = K_EXPR;
            expression(0, n_, o.expr);
        }
        return ok_;
    }

private:
    ExprPool& pool_;
    Statement& s_;
    const std::vector<Token>& t_;
    const std::size_t n_;
    bool ok_ = true;

    void fail(int column, const std::string& why) {
        ok_ = false;
        fault(s_, column, why);
    }
    bool is_op(std::size_t k, const char* text) const { return k < n_ && t_[k].type == T_OP && t_[k].text == text; }
    // A working register or pair at token k, into r; false for anything else, and for a
    // register word out of range (its fault kept).
    bool reg_at(std::size_t k, Operand& r) {
        std::string why;
        if (k >= n_ || t_[k].type != T_IDENT || !register_word(t_[k].text, r, why)) return false;
        if (!why.empty()) {
            fail(t_[k].column, why);
            return false;
        }
        return r.kind == K_REG || r.kind == K_PAIR;
    }
    // Tokens [b, e) as an expression, into out.
    void expression(std::size_t b, std::size_t e, int& out) {
        std::string why;
        int column = 0;
        out = parse_expression(pool_, t_, b, e, why, column);
        if (out < 0) fail(column, why);
    }

    // #expr
    void immediate(Operand& o) {
        o.kind = K_IMM;
        if (n_ == 1) return fail(t_[0].column, "# needs a value");
        expression(1, n_, o.expr);
    }

    // @r, @rr: pointers; @nnnn(r), @nnnn: the jumps through memory.
    void at_form(Operand& o) {
        Operand r{};
        if (n_ == 2 && reg_at(1, r)) {
            o.kind = r.kind == K_REG ? K_IND8 : K_IND16;
            o.reg = r.reg;
            if (o.kind == K_IND8 && o.reg > 7) fail(t_[1].column, "only r0-r7 can be pointers");
            return;
        }
        if (!ok_) return;
        if (n_ >= 5 && is_op(n_ - 3, "(") && is_op(n_ - 1, ")") && reg_at(n_ - 2, r)) {
            if (r.kind != K_REG || r.reg > 7) return fail(t_[n_ - 2].column, "the index of @nnnn(r) is r1-r7");
            o.kind = K_JIDX;
            o.reg = r.reg;
            return expression(1, n_ - 3, o.expr);
        }
        if (!ok_) return;
        if (n_ == 1) return fail(t_[0].column, "@ needs a pointer or an address");
        o.kind = K_JMEM;
        expression(1, n_, o.expr);
    }

    // (r)+, (rr)+ and -(r), -(rr): pointers stepped after or before the access.
    bool stepped_pointer(Operand& o) {
        Operand r{};
        if (n_ == 4 && is_op(0, "(") && is_op(2, ")") && is_op(3, "+") && reg_at(1, r)) {
            o.kind = r.kind == K_REG ? K_POST8 : K_POST16;
            o.reg = r.reg;
            if (o.kind == K_POST8 && o.reg > 7) fail(t_[1].column, "only r0-r7 can be pointers");
            return true;
        }
        if (!ok_) return true;
        if (n_ == 4 && is_op(0, "-") && is_op(1, "(") && is_op(3, ")") && reg_at(2, r)) {
            o.kind = r.kind == K_REG ? K_PRE8 : K_PRE16;
            o.reg = r.reg;
            if (o.kind == K_PRE8 && o.reg > 7) fail(t_[2].column, "only r0-r7 can be pointers");
            return true;
        }
        return !ok_;
    }

    // One word: a register word (rN, rrN, RN, RRN, pN), BF or a register-file name. Any
    // other word is left to be an expression, and noted when it names a condition.
    bool single_word(Operand& o) {
        if (n_ != 1 || t_[0].type != T_IDENT) return false;
        std::string why;
        if (register_word(t_[0].text, o, why)) {
            if (!why.empty()) fail(t_[0].column, why);
            return true;
        }
        const std::string u = upper(t_[0].text);
        if (u == "BF") {
            o.kind = K_BF;
            return true;
        }
        int index = register_index(t_[0].text);
        if (index >= 0) {
            o.kind = K_RSP;
            o.reg = index;
            o.named = true;
            return true;
        }
        o.cond = condition_index(u);
        return false;
    }

    // R(expr), RR(expr): register-space operands at a computed address.
    bool register_space(Operand& o) {
        if (n_ < 3 || t_[0].type != T_IDENT || (t_[0].text != "R" && t_[0].text != "RR") || !is_op(1, "(") ||
            !is_op(n_ - 1, ")"))
            return false;
        o.kind = t_[0].text == "R" ? K_RSP : K_RRSP;
        expression(2, n_ - 1, o.expr);
        return true;
    }

    // n(r), nnnn(rr): indexed memory.
    bool indexed(Operand& o) {
        Operand r{};
        if (!(n_ >= 4 && is_op(n_ - 3, "(") && is_op(n_ - 1, ")") && reg_at(n_ - 2, r))) return !ok_;
        if (r.kind == K_REG && r.reg > 7) {
            fail(t_[n_ - 2].column, "only r1-r7 can be index registers");
            return true;
        }
        o.kind = r.kind == K_REG ? K_IDX8 : K_IDX16;
        o.reg = r.reg;
        if (o.reg == 0) {
            fail(t_[n_ - 2].column, std::string(r.kind == K_REG ? "r0" : "rr0") + " cannot be an index register");
            return true;
        }
        expression(0, n_ - 3, o.expr);
        return true;
    }
};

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

// The source file at path, read and parsed at its first use; nullptr, with the reason in
// why, when it cannot be read.
SourceFile* Assembler::load(const std::string& path, std::string& why) {
    auto it = files_.find(path);
    if (it != files_.end()) return it->second.get();
    std::string text;
    if (!reader_(path, text)) {
        why = "cannot read " + path + asm_read_failure(path);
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

// The file's lines (without their line ends), each parsed into its statement; a line that
// does not tokenize keeps the fault.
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

// One line's tokens: [label:] [mnemonic or directive [operand, ...]], name EQU value or
// name MACRO [parameter, ...]. An instruction's operands are read into their forms here; a
// directive's keep their tokens, as do the arguments of a word that may name a macro.
void Assembler::parse_line(SourceFile& f, Statement& s, const std::vector<Token>& t) {
    if (t.empty() || equ_line(s, t)) return;
    std::size_t i = 0;
    if (t.size() >= 2 && t[0].type == T_IDENT && t[1].type == T_IDENT && upper(t[1].text) == "MACRO") {
        s.label = t[0].text;  // the macro's name
        s.label_column = t[0].column;
        i = 1;
    } else if (t.size() >= 2 && t[0].type == T_IDENT && t[1].type == T_OP && t[1].text == ":") {
        s.label = t[0].text;
        s.label_column = t[0].column;
        i = 2;
    }
    if (i == t.size()) return;
    if (t[i].type != T_IDENT) return fault(s, t[i].column, "expected a mnemonic or directive, found '" + t[i].text + "'");
    s.word = upper(t[i].text);
    if (!s.word.empty() && s.word[0] == '.' && is_directive(s.word.substr(1))) s.word.erase(0, 1);  // .ORG as ORG
    s.word_column = t[i].column;
    s.op = Op::Cmd;
    // An illegal form after the mnemonic the disassembly writes before it: MOVW ILLEGAL(3Ch).
    if (is_illegal_prefix(s.word) && i + 2 < t.size() && t[i + 1].type == T_IDENT && upper(t[i + 1].text) == "ILLEGAL" &&
        t[i + 2].type == T_OP && t[i + 2].text == "(") {
        s.prefix = s.word;
        s.word = "ILLEGAL";
        s.word_column = t[++i].column;
    }
    s.raw = operand_tokens(t, i + 1);
    const bool directive = is_directive(s.word);
    if (!directive && !mnemonic_table().count(s.word)) {
        s.macro_use = true;  // an unknown mnemonic unless a macro of that name is defined by then
        return;
    }
    for (const auto& r : s.raw)
        if (r.empty()) return fault(s, s.word_column, "empty operand");
    if (directive) return;
    for (const auto& r : s.raw) {
        Operand o{};
        if (!OperandReader(f.pool, s, r).read(o)) return;
        s.operands.push_back(o);
    }
    s.raw.clear();
}

}  // namespace zentrix_asm
