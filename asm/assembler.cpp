#include "asm/assembler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <unordered_map>

#include "asm/asm_source.h"
#include "core/machine.h"
#include "cpu/operands.h"
#include "cpu/instruction_forms.h"

namespace {

constexpr uint32_t PHYSICAL_SIZE = 0x200000;
constexpr unsigned MAX_PASSES = 12;
constexpr unsigned MAX_INCLUDE_DEPTH = 16;
constexpr std::size_t MAX_ERRORS = 2000;  // a file of nothing but faults still ends quickly
constexpr std::size_t LISTING_BYTES = 16;  // bytes listed per source line; the rest as "..."
// Work a pass may do: source lines visited (INCLUDEs that include themselves twice would
// otherwise double the work at every level) and bytes placed (overlapping ORGs could
// otherwise place the 2 MB space many times over).
constexpr unsigned MAX_LINES = 1000000;
constexpr std::size_t MAX_BYTES = 4 * PHYSICAL_SIZE;

// ---- The instruction set, indexed by mnemonic, built once from instruction_forms ----

struct Candidate {
    uint8_t opcode;
    Form form;
    uint8_t sub;  // operation of 1Ah/1Bh, bits 7-6 of 4Fh; 1 for the 5Ah/5Bh forms
};

std::string trimmed_upper(const char* s) {
    std::string t;
    for (; *s && *s != ' '; ++s) t += static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
    return t;
}

const std::unordered_map<std::string, std::vector<Candidate>>& mnemonic_table() {
    static const auto table = [] {
        std::unordered_map<std::string, std::vector<Candidate>> t;
        for (unsigned op = 0; op < 256; ++op) {
            const OpcodeInfo& info = instruction_forms[op];
            const uint8_t o = static_cast<uint8_t>(op);
            switch (info.form) {
                case F_ILLEGAL: break;
                case F_ILLEGAL3:
                    // Executed by the CPU though the disassembly shows them as illegal:
                    // CMP / MOV 8-bit mode, #n.
                    t[op == 0x5A ? "CMP" : "MOV"].push_back({o, info.form, 1});
                    break;
                case F_IND_LOW:
                case F_IND_HIGH:
                    for (uint8_t k = 0; k < 8; ++k)
                        t[trimmed_upper(single_names[k + (info.form == F_IND_HIGH ? 8 : 0)])].push_back({o, info.form, k});
                    break;
                case F_BMOV:  // BF, R, #b (mm 00) and R, #b, BF (mm 01)
                    t["BMOV"].push_back({o, info.form, 0});
                    t["BMOV"].push_back({o, info.form, 1});
                    break;
                case F_BFLAG:
                    for (uint8_t k = 0; k < 4; ++k) t[trimmed_upper(bit_flag_names[k])].push_back({o, info.form, k});
                    break;
                default: t[trimmed_upper(info.mnemonic)].push_back({o, info.form, 0}); break;
            }
        }
        return t;
    }();
    return table;
}

int condition_index(const std::string& upper) {
    for (int i = 0; i < 16; ++i)
        if (upper == condition_names[i]) return i;
    return -1;
}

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

uint8_t pair_field(unsigned first_register) {
    for (uint8_t f = 0; f < 8; ++f)
        if (pair_table[f] == first_register) return f;
    return 0xFF;
}

// ---- Operands ----

enum Kind : uint8_t {
    K_REG,     // rN
    K_PAIR,    // rrN
    K_RSP,     // R operand: RnnH, a register name, R(expr)
    K_RRSP,    // RR operand: RRnnH, RR(expr)
    K_PORT,    // p10h-p17h
    K_IMM,     // #expr
    K_IND8, K_POST8, K_PRE8, K_IDX8,      // @r (r)+ -(r) n(r)
    K_IND16, K_POST16, K_PRE16, K_IDX16,  // @rr (rr)+ -(rr) nnnn(rr)
    K_JMEM, K_JIDX,                       // @nnnn @nnnn(r)
    K_BF,
    K_EXPR,    // an address, a target or (cond >= 0) a condition
};

struct Operand {
    Kind kind;
    int column;
    int reg = 0;       // register number, pair's first register, port address
    int expr = -1;     // expression, or -1 (a fixed value in reg)
    int cond = -1;     // K_EXPR that names a condition
    bool named = false;  // K_RSP written as a register name
};

enum class Op { Cmd, Equ, None };

struct RawExpr {
    int node = -2;  // -2 not parsed yet, -1 not an expression (why, column)
    std::string why;
    int column = 0;
};

struct Statement {
    int line = 0;
    std::string label;
    int label_column = 0;
    std::string word;  // mnemonic or directive, upper case
    int word_column = 0;
    Op op = Op::None;
    std::vector<Operand> operands;
    std::vector<std::vector<Token>> raw;  // operand tokens for directives
    std::vector<RawExpr> raw_expr;        // their expressions, parsed at their first use
    std::string error;
    int error_column = 0;
    bool force_long = false;  // once a direct address proved not to be FFxxh
};

struct SourceFile {
    std::string path;
    std::string dir;
    std::vector<std::string> lines;
    std::vector<Statement> statements;
    ExprPool pool;
};

bool is_directive(const std::string& w) {
    static const char* const names[] = {"ORG", "BANK", "PHYS", "DB", "DW", "DS", "INCLUDE", "INCBIN",
                                        "IF", "ELSE", "ENDIF", "ALIGN", "END"};
    for (const char* n : names)
        if (w == n) return true;
    return false;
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

// ---- The assembler ----

struct Chunk {
    uint32_t physical;
    std::size_t offset, size;  // in the pass's byte store
    const SourceFile* file;
    int line, column;
};

struct Symbol {
    int64_t value;
    int32_t physical;
    bool label;
    std::size_t order;
};

class Assembler {
public:
    Assembler(const AsmReader& reader, AsmResult& result, const std::vector<std::string>& dirs)
        : reader_(reader), result_(result), dirs_(dirs) {}
    bool run(const std::string& path);

private:
    const AsmReader& reader_;
    AsmResult& result_;
    const std::vector<std::string>& dirs_;
    std::map<std::string, std::unique_ptr<SourceFile>> files_;
    std::map<std::string, std::string> binaries_;
    std::unordered_map<std::string, Symbol> previous_, symbols_;

    // Pass state.
    bool emit_listing_ = false;
    bool forward_ = false;  // a symbol was looked up before its definition
    bool ended_ = false;
    int64_t logical_ = 0;
    int64_t physical_ = 0;
    std::string global_;  // the last global label, owner of local ones
    std::vector<std::string> errors_;
    std::vector<uint8_t> bytes_;
    std::vector<Chunk> chunks_;
    std::string listing_;
    std::size_t order_ = 0;
    unsigned lines_ = 0;
    bool overflow_ = false;  // a pass did more work than it may: the assembly stops

    SourceFile* load(const std::string& path, std::string& why);
    // The path of a file named by INCLUDE or INCBIN: beside the naming file, else in
    // the first include directory that has it.
    std::string find(const SourceFile& f, const std::string& name);
    void parse_file(SourceFile& f, const std::string& text);
    void parse_line(SourceFile& f, Statement& s, const std::vector<Token>& tokens);
    bool parse_operand(SourceFile& f, Statement& s, const std::vector<Token>& t, Operand& o);

    void pass(SourceFile& top);
    void walk(SourceFile& f, unsigned depth);
    void statement(SourceFile& f, Statement& s, unsigned depth);
    void error(const SourceFile& f, int line, int column, const std::string& message);

    std::string full_name(const std::string& name) const {
        return !name.empty() && name[0] == '.' ? global_ + name : name;
    }
    void define(const SourceFile& f, const Statement& s, const std::string& name, int64_t value, int32_t physical,
                bool label);
    EvalResult eval(const SourceFile& f, int expr);
    bool value(const SourceFile& f, const Statement& s, int expr, int64_t& v, bool& known);
    bool raw_value(SourceFile& f, Statement& s, const std::vector<Token>& t, int64_t& v, bool& known);

    // Instructions.
    void instruction(SourceFile& f, Statement& s);
    int match(const SourceFile& f, Statement& s, const Candidate& c);
    bool encode(const SourceFile& f, Statement& s, const Candidate& c, std::vector<uint8_t>& out);
    void emit(const SourceFile& f, const Statement& s, const std::vector<uint8_t>& out);
    void directive(SourceFile& f, Statement& s, unsigned depth);
    void advance(const SourceFile& f, const Statement& s, int64_t n);
    void list_line(const SourceFile& f, const Statement& s, int64_t logical, int64_t physical, const uint8_t* b,
                   std::size_t n);

    struct Cond {
        bool outer, active, seen_else;
        const SourceFile* file;
        int line, column;
    };
    std::vector<Cond> conds_;
    bool active() const { return conds_.empty() || conds_.back().active; }
};

void Assembler::error(const SourceFile& f, int line, int column, const std::string& message) {
    if (errors_.size() >= MAX_ERRORS) return;
    errors_.push_back(f.path + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message);
    if (errors_.size() == MAX_ERRORS) errors_.push_back(f.path + ":" + std::to_string(line) + ":" +
                                                        std::to_string(column) + ": too many errors, the rest not shown");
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

// ---- Passes ----

bool Assembler::run(const std::string& path) {
    std::string why;
    SourceFile* top = load(path, why);
    if (!top) {
        result_.errors.push_back(why);
        return false;
    }
    for (unsigned p = 1; p <= MAX_PASSES; ++p) {
        previous_ = std::move(symbols_);
        symbols_.clear();
        forward_ = false;
        emit_listing_ = true;
        pass(*top);
        result_.passes = p;
        bool settled = p == 1 ? !forward_ : false;
        if (p > 1 && previous_.size() == symbols_.size()) {
            settled = true;
            for (const auto& [name, sym] : symbols_) {
                auto it = previous_.find(name);
                if (it == previous_.end() || it->second.value != sym.value || it->second.physical != sym.physical) {
                    settled = false;
                    break;
                }
            }
        }
        if (settled || overflow_ || p == MAX_PASSES) {
            if (!settled && !overflow_) error(*top, 1, 1, "the addresses do not settle (labels that move with their own code)");
            break;
        }
    }
    // Overlapping placements, then the image.
    std::sort(chunks_.begin(), chunks_.end(), [](const Chunk& a, const Chunk& b) {
        return a.physical != b.physical ? a.physical < b.physical : a.offset < b.offset;
    });
    uint32_t end = 0;
    bool any = false;
    for (const Chunk& c : chunks_) {
        if (c.size == 0) continue;
        if (any && c.physical < end) {
            char text[100];
            std::snprintf(text, sizeof text, "bytes at physical %06Xh overlap bytes placed before", c.physical);
            error(*c.file, c.line, c.column, text);
        }
        end = std::max(end, c.physical + static_cast<uint32_t>(c.size));
        any = true;
    }
    result_.lines = lines_;
    result_.errors = errors_;
    if (!errors_.empty()) return false;
    if (any) {
        uint32_t start = PHYSICAL_SIZE;
        for (const Chunk& c : chunks_)
            if (c.size) start = std::min(start, c.physical);
        result_.start = start;
        result_.image.assign(end - start, 0xFF);
        for (const Chunk& c : chunks_)
            std::copy(bytes_.begin() + static_cast<long>(c.offset), bytes_.begin() + static_cast<long>(c.offset + c.size),
                      result_.image.begin() + static_cast<long>(c.physical - start));
    }
    std::vector<std::pair<std::size_t, AsmSymbol>> ordered;
    for (const auto& [name, sym] : symbols_) ordered.push_back({sym.order, {name, sym.value, sym.physical, sym.label}});
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& o : ordered) result_.symbols.push_back(o.second);
    result_.listing = listing_;
    return true;
}

void Assembler::pass(SourceFile& top) {
    logical_ = 0;
    physical_ = 0;
    global_.clear();
    errors_.clear();
    bytes_.clear();
    chunks_.clear();
    listing_.clear();
    conds_.clear();
    order_ = 0;
    lines_ = 0;
    ended_ = false;
    walk(top, 0);
}

void Assembler::walk(SourceFile& f, unsigned depth) {
    const std::size_t conds_before = conds_.size();
    for (Statement& s : f.statements) {
        if (ended_) break;
        if (++lines_ > MAX_LINES) {
            // Past the error limit too: this is why the assembly stopped.
            errors_.push_back(f.path + ":" + std::to_string(s.line) +
                              ":1: more than a million lines to assemble (an INCLUDE that includes itself?)");
            overflow_ = ended_ = true;
            break;
        }
        statement(f, s, depth);
    }
    while (conds_.size() > conds_before) {
        const Cond& c = conds_.back();
        error(*c.file, c.line, c.column, "IF without ENDIF");
        conds_.pop_back();
    }
}

void Assembler::list_line(const SourceFile& f, const Statement& s, int64_t logical, int64_t physical,
                          const uint8_t* b, std::size_t n) {
    char head[40];
    std::snprintf(head, sizeof head, "%04X %06X  ", static_cast<unsigned>(logical & 0xFFFF),
                  static_cast<unsigned>(physical & 0x1FFFFF));
    std::string bytes;
    for (std::size_t i = 0; i < n && i < LISTING_BYTES; ++i) {
        char x[4];
        std::snprintf(x, sizeof x, "%02X ", b[i]);
        bytes += x;
        if (i % 4 == 3 && i + 1 < n && i + 1 < LISTING_BYTES) bytes += "\n             ";
    }
    if (n > LISTING_BYTES) bytes += "...";
    // The source line after the first row of bytes.
    std::size_t first_break = bytes.find('\n');
    std::string row = first_break == std::string::npos ? bytes : bytes.substr(0, first_break);
    std::string rest = first_break == std::string::npos ? "" : bytes.substr(first_break);
    char line[64];
    std::snprintf(line, sizeof line, "%-14s", row.c_str());
    listing_ += head;
    listing_ += line;
    listing_ += f.lines[static_cast<std::size_t>(s.line - 1)];
    listing_ += rest;
    listing_ += "\n";
}

void Assembler::define(const SourceFile& f, const Statement& s, const std::string& name, int64_t value,
                       int32_t physical, bool label) {
    if (register_index(name) >= 0 || upper(name) == "BF") {
        error(f, s.line, s.label_column, "'" + name + "' is a register name");
        return;
    }
    int64_t dummy;
    Operand o{};
    std::string why;
    if (number_word(name, dummy) || register_word(name, o, why)) {
        error(f, s.line, s.label_column, "'" + name + "' reads as a number or a register");
        return;
    }
    const std::string full = full_name(name);
    if (symbols_.count(full)) {
        error(f, s.line, s.label_column, "'" + full + "' is defined twice");
        return;
    }
    symbols_[full] = {value, physical, label, order_++};
}

EvalResult Assembler::eval(const SourceFile& f, int expr) {
    auto lookup = [&](const std::string& name, int64_t& v, int32_t& physical) -> int {
        const std::string full = full_name(name);
        auto it = symbols_.find(full);
        if (it != symbols_.end()) {
            v = it->second.value;
            physical = it->second.physical;
            return 1;
        }
        forward_ = true;
        it = previous_.find(full);
        if (it != previous_.end()) {
            v = it->second.value;
            physical = it->second.physical;
            return 1;
        }
        int index = register_index(name);
        if (index >= 0) {
            v = index;
            physical = -1;
            return 1;
        }
        return 0;
    };
    return evaluate(f.pool, expr, logical_, lookup);
}

// The value of an expression; false (with the error reported) when it has none. Unknown
// symbols count as errors: by the settled pass every defined symbol is known.
bool Assembler::value(const SourceFile& f, const Statement& s, int expr, int64_t& v, bool& known) {
    EvalResult r = eval(f, expr);
    known = r.ok;
    v = r.value;
    if (!r.ok) {
        error(f, s.line, r.column, r.error);
        v = 0;
        return false;
    }
    return true;
}

// A directive's operand as a value. Its expression is parsed once, at its first use, and
// kept with the statement for the later passes.
bool Assembler::raw_value(SourceFile& f, Statement& s, const std::vector<Token>& t, int64_t& v, bool& known) {
    const std::size_t k = static_cast<std::size_t>(&t - s.raw.data());
    if (s.raw_expr.size() != s.raw.size()) s.raw_expr.assign(s.raw.size(), RawExpr{});
    RawExpr& e = s.raw_expr[k];
    if (e.node == -2) e.node = parse_expression(f.pool, t, 0, t.size(), e.why, e.column);
    known = false;
    v = 0;
    if (e.node < 0) {
        error(f, s.line, e.column, e.why);
        return false;
    }
    return value(f, s, e.node, v, known);
}

void Assembler::statement(SourceFile& f, Statement& s, unsigned depth) {
    // Conditional assembly first: IF/ELSE/ENDIF are seen even in skipped parts.
    if (s.op == Op::Cmd && (s.word == "IF" || s.word == "ELSE" || s.word == "ENDIF")) {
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
        if (emit_listing_ && active()) list_line(f, s, logical_, physical_, nullptr, 0);
        return;
    }
    if (!active()) return;
    if (!s.error.empty()) {
        error(f, s.line, s.error_column, s.error);
        if (emit_listing_) list_line(f, s, logical_, physical_, nullptr, 0);
        return;
    }
    if (s.op == Op::Equ) {
        int64_t v;
        bool known;
        if (raw_value(f, s, s.raw[0], v, known)) define(f, s, s.label, v, -1, false);
        if (emit_listing_) list_line(f, s, logical_, physical_, nullptr, 0);
        return;
    }
    if (!s.label.empty()) {
        if (s.label[0] != '.') global_ = s.label;
        define(f, s, s.label, logical_, static_cast<int32_t>(physical_), true);
    }
    if (s.op == Op::None) {
        if (emit_listing_) list_line(f, s, logical_, physical_, nullptr, 0);
        return;
    }
    if (is_directive(s.word)) return directive(f, s, depth);
    instruction(f, s);
}

void Assembler::advance(const SourceFile& f, const Statement& s, int64_t n) {
    logical_ += n;
    physical_ += n;
    if (logical_ > 0x10000) {
        error(f, s.line, s.word_column, "past the end of the 64 KB logical space");
        logical_ &= 0xFFFF;
    }
    if (physical_ > PHYSICAL_SIZE) {
        error(f, s.line, s.word_column, "past the end of the 2 MB physical space");
        physical_ = PHYSICAL_SIZE;
    }
}

void Assembler::emit(const SourceFile& f, const Statement& s, const std::vector<uint8_t>& out) {
    if (emit_listing_) list_line(f, s, logical_, physical_, out.data(), out.size());
    if (!out.empty() && bytes_.size() + out.size() > MAX_BYTES) {
        if (!overflow_) error(f, s.line, s.word_column, "more bytes than the 2 MB space holds, many times over");
        overflow_ = ended_ = true;
    } else if (!out.empty()) {
        if (physical_ + static_cast<int64_t>(out.size()) <= PHYSICAL_SIZE) {
            chunks_.push_back({static_cast<uint32_t>(physical_), bytes_.size(), out.size(), &f, s.line, s.word_column});
            bytes_.insert(bytes_.end(), out.begin(), out.end());
        }
    }
    advance(f, s, static_cast<int64_t>(out.size()));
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

// ---- Instructions ----

// The slots of each form, in text order; how well the operands fill them decides among
// the encodings of a mnemonic.
enum Slot : uint8_t { S_r, S_rr, S_R, S_RR, S_M8, S_M16, S_IMM, S_BIT, S_TARGET, S_CC, S_PORT, S_BF, S_PS0,
                      S_BITMEM, S_JUMP, S_IND8 };

std::vector<Slot> slots_of(const Candidate& c) {
    switch (c.form) {
        case F_NONE: return {};
        case F_R: return {S_R};
        case F_RR: return {S_RR};
        case F_ALU_REGS: return {S_r, S_r};
        case F_IND_LOW:
        case F_IND_HIGH: return {S_IND8};
        case F_BIT_MEM: return {S_BITMEM, S_BIT};
        case F_R_M8: return {S_r, S_M8};
        case F_M8_R: return {S_M8, S_r};
        case F_BB_MEM: return {S_BITMEM, S_BIT, S_TARGET};
        case F_IMM8: return {S_IMM};
        case F_PS0: return {S_PS0, S_IMM};
        case F_R_IMM8: return {S_R, S_IMM};
        case F_R_M16: return {S_r, S_M16};
        case F_M16_R: return {S_M16, S_r};
        case F_RR_M16: return {S_rr, S_M16};
        case F_M16_RR: return {S_M16, S_rr};
        case F_PAIRS: return {S_rr, S_rr};
        case F_JUMP: return {S_JUMP};
        case F_R2_R1: return {S_R, S_R};
        case F_ADDR16: return {S_TARGET};
        case F_RR2_RR1: return {S_RR, S_RR};
        case F_RR_IMM16: return {S_RR, S_IMM};
        case F_RR2_R1: return {S_RR, S_R};
        case F_RR2_IMM8: return {S_RR, S_IMM};
        case F_BMOV: return c.sub ? std::vector<Slot>{S_R, S_BIT, S_BF} : std::vector<Slot>{S_BF, S_R, S_BIT};
        case F_BFLAG: return c.sub >= 2 ? std::vector<Slot>{S_R, S_BIT, S_BF} : std::vector<Slot>{S_BF, S_R, S_BIT};
        case F_R2_IMM8: return {S_R, S_IMM};
        case F_MOVM_R: return {S_R, S_IMM, S_R};
        case F_MOVM_IMM: return {S_R, S_IMM, S_IMM};
        case F_DBNZ: return {S_r, S_TARGET};
        case F_PAIR_IMM16: return {S_rr, S_IMM};
        case F_BB_REG: return {S_R, S_BIT, S_TARGET};
        case F_JMP_CC: return {S_CC, S_TARGET};
        case F_BIT_REG: return {S_R, S_BIT};
        case F_LOW_R: return {S_r, S_R};
        case F_R_LOW: return {S_R, S_r};
        case F_LOW_IMM8: return {S_r, S_IMM};
        case F_PORT_IMM8: return {S_PORT, S_IMM};
        case F_BR_CC: return {S_CC, S_TARGET};
        case F_CALS: return {S_TARGET};
        case F_ILLEGAL3: return {S_M8, S_IMM};
        case F_ILLEGAL: return {};
    }
    return {};
}

// -1 when the operands do not fit the candidate, else the number of operands taken by
// conversion (rN as R, rrN as RR, ...). A bare address in an 8-bit mode is the short
// direct form FFnnh, taken only for addresses FF00h-FFFFh.
int Assembler::match(const SourceFile& f, Statement& s, const Candidate& c) {
    std::vector<Slot> slots = slots_of(c);
    const auto& ops = s.operands;
    bool jump_shorthand = (c.form == F_JMP_CC || c.form == F_BR_CC) && ops.size() == 1;
    if (jump_shorthand) slots.erase(slots.begin());
    if (slots.size() != ops.size()) return -1;
    int conversions = jump_shorthand ? 1 : 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const Operand& o = ops[i];
        switch (slots[i]) {
            case S_r: if (o.kind != K_REG || o.reg > 7) return -1; break;
            case S_rr: if (o.kind != K_PAIR) return -1; break;
            // A bare value where only a register-space operand fits names its address
            // (INC counter), as the disassembly shows R operands that have a symbol.
            case S_R:
                if (o.kind == K_RSP) break;
                if (o.kind == K_REG || o.kind == K_EXPR) { ++conversions; break; }
                return -1;
            case S_RR:
                if (o.kind == K_RRSP) break;
                if (o.kind == K_PAIR || o.kind == K_RSP || o.kind == K_EXPR) { ++conversions; break; }
                return -1;
            case S_IND8: if (o.kind != K_IND8) return -1; break;
            case S_M8:
                if (o.kind == K_IND8 || o.kind == K_POST8 || o.kind == K_PRE8 || o.kind == K_IDX8) break;
                if (o.kind == K_EXPR) {
                    if (s.force_long) return -1;
                    EvalResult r = eval(f, o.expr);
                    if (r.ok && (r.value < 0xFF00 || r.value > 0xFFFF)) {
                        s.force_long = true;
                        return -1;
                    }
                    break;
                }
                return -1;
            case S_BITMEM:
                if (o.kind == K_IDX8) break;
                if (o.kind == K_EXPR) {
                    EvalResult r = eval(f, o.expr);
                    if (r.ok && (r.value < 0xFF00 || r.value > 0xFFFF)) return -1;  // then R, #b
                    break;
                }
                return -1;
            case S_M16:
                if (o.kind == K_IND16 || o.kind == K_POST16 || o.kind == K_PRE16 || o.kind == K_IDX16 ||
                    o.kind == K_EXPR)
                    break;
                return -1;
            case S_IMM:
            case S_BIT: if (o.kind != K_IMM) return -1; break;
            case S_TARGET: if (o.kind != K_EXPR) return -1; break;
            case S_CC: if (o.kind != K_EXPR || o.cond < 0) return -1; break;
            case S_PORT: if (o.kind != K_PORT) return -1; break;
            case S_BF: if (o.kind != K_BF) return -1; break;
            case S_PS0: if (o.kind != K_RSP || !o.named || o.reg != 0x1E) return -1; break;
            case S_JUMP: if (o.kind != K_IND16 && o.kind != K_JMEM && o.kind != K_JIDX) return -1; break;
        }
    }
    return conversions;
}

void Assembler::instruction(SourceFile& f, Statement& s) {
    const auto& candidates = mnemonic_table().at(s.word);
    const Candidate* best = nullptr;
    int best_conversions = 1000;
    for (const Candidate& c : candidates) {
        int m = match(f, s, c);
        if (m >= 0 && m < best_conversions) {
            best = &c;
            best_conversions = m;
        }
    }
    std::vector<uint8_t> out;
    if (!best) {
        error(f, s.line, s.operands.empty() ? s.word_column : s.operands[0].column,
              "no form of " + s.word + " takes these operands");
    } else {
        encode(f, s, *best, out);
    }
    emit(f, s, out);
}

bool Assembler::encode(const SourceFile& f, Statement& s, const Candidate& c, std::vector<uint8_t>& out) {
    const auto& ops = s.operands;
    bool ok = true;
    auto fail = [&](const Operand& o, const std::string& why) {
        error(f, s.line, o.column, why);
        ok = false;
    };
    // The value of an operand's expression, checked against a range.
    auto number = [&](const Operand& o, int64_t lo, int64_t hi, const char* what) -> int64_t {
        if (o.expr < 0) return o.reg;
        int64_t v;
        bool known;
        if (!value(f, s, o.expr, v, known)) {
            ok = false;
            return 0;
        }
        if (v < lo || v > hi) {
            fail(o, std::string(what) + " out of range");
            return 0;
        }
        return v;
    };
    auto byte = [&](const Operand& o) { return static_cast<uint8_t>(number(o, -0x80, 0xFF, "byte value")); };
    auto word = [&](const Operand& o, std::vector<uint8_t>& b) {
        int64_t v = number(o, -0x8000, 0xFFFF, "word value");
        b.push_back(static_cast<uint8_t>(v >> 8));
        b.push_back(static_cast<uint8_t>(v));
    };
    auto reg = [&](const Operand& o) { return static_cast<uint8_t>(number(o, 0, 0xFF, "register address")); };
    auto bit = [&](const Operand& o) { return static_cast<uint8_t>(number(o, 0, 7, "bit number")); };
    auto address = [&](const Operand& o) { return number(o, 0, 0xFFFF, "address"); };
    auto relative = [&](const Operand& o, unsigned length) -> uint8_t {
        int64_t t = address(o);
        if (!ok) return 0;
        int64_t d = t - ((logical_ + length) & 0xFFFF);
        if (d > 0x7FFF) d -= 0x10000;
        if (d < -0x8000) d += 0x10000;
        if (d < -128 || d > 127) {
            fail(o, "branch target out of range (" + std::to_string(d) + " bytes)");
            return 0;
        }
        return static_cast<uint8_t>(d);
    };
    auto field = [](const Operand& o) { return static_cast<uint8_t>(o.kind == K_PAIR || o.kind == K_IND16 ||
                                                                           o.kind == K_POST16 || o.kind == K_PRE16 ||
                                                                           o.kind == K_IDX16
                                                                       ? pair_field(static_cast<unsigned>(o.reg))
                                                                       : o.reg); };
    // Mode byte and extra bytes of an 8-bit-pointer operand, with register field rf.
    auto mode8 = [&](const Operand& o, unsigned rf, std::vector<uint8_t>& b) {
        const uint8_t r3 = static_cast<uint8_t>((rf & 7) << 3);
        switch (o.kind) {
            case K_IND8: b.push_back(static_cast<uint8_t>(0x00 | r3 | o.reg)); break;
            case K_POST8: b.push_back(static_cast<uint8_t>(0x40 | r3 | o.reg)); break;
            case K_PRE8: b.push_back(static_cast<uint8_t>(0xC0 | r3 | o.reg)); break;
            case K_IDX8: b.push_back(static_cast<uint8_t>(0x80 | r3 | o.reg)); b.push_back(byte(o)); break;
            default: {
                int64_t a = number(o, 0xFF00, 0xFFFF, "short direct address (FF00h-FFFFh)");
                b.push_back(static_cast<uint8_t>(0x80 | r3));
                b.push_back(static_cast<uint8_t>(a));
            }
        }
    };
    auto mode16 = [&](const Operand& o, unsigned rf, std::vector<uint8_t>& b) {
        const uint8_t r3 = static_cast<uint8_t>((rf & 7) << 3);
        const uint8_t p = field(o);
        switch (o.kind) {
            case K_IND16: b.push_back(static_cast<uint8_t>(0x00 | r3 | p)); break;
            case K_POST16: b.push_back(static_cast<uint8_t>(0x40 | r3 | p)); break;
            case K_PRE16: b.push_back(static_cast<uint8_t>(0xC0 | r3 | p)); break;
            case K_IDX16: b.push_back(static_cast<uint8_t>(0x80 | r3 | p)); word(o, b); break;
            default: b.push_back(static_cast<uint8_t>(0x80 | r3)); word(o, b); break;
        }
    };
    // n(rX) or FFnnh of the bit instructions on memory: byte 1 = 00 XXX bbb, byte 2 = n.
    auto bit_memory = [&](const Operand& m, const Operand& b, std::vector<uint8_t>& out_bytes) {
        if (m.kind == K_IDX8) {
            out_bytes.push_back(static_cast<uint8_t>((m.reg << 3) | bit(b)));
            out_bytes.push_back(byte(m));
        } else {
            int64_t a = number(m, 0xFF00, 0xFFFF, "short direct address (FF00h-FFFFh)");
            out_bytes.push_back(bit(b));
            out_bytes.push_back(static_cast<uint8_t>(a));
        }
    };
    const uint8_t op = c.opcode;
    const bool shorthand = (c.form == F_JMP_CC || c.form == F_BR_CC) && ops.size() == 1;
    out.push_back(op);
    switch (c.form) {
        case F_NONE: break;
        case F_R:
        case F_RR: out.push_back(reg(ops[0])); break;
        case F_ALU_REGS: out.push_back(static_cast<uint8_t>((ops[0].reg << 3) | ops[1].reg)); break;
        case F_IND_LOW:
        case F_IND_HIGH: out.push_back(static_cast<uint8_t>((ops[0].reg << 3) | c.sub)); break;
        case F_BIT_MEM: bit_memory(ops[0], ops[1], out); break;
        case F_R_M8: mode8(ops[1], static_cast<unsigned>(ops[0].reg), out); break;
        case F_M8_R: mode8(ops[0], static_cast<unsigned>(ops[1].reg), out); break;
        case F_BB_MEM: bit_memory(ops[0], ops[1], out); out.push_back(relative(ops[2], 4)); break;
        case F_IMM8:
        case F_PS0: out.push_back(byte(ops.back())); break;
        case F_R_IMM8: out.push_back(reg(ops[0])); out.push_back(byte(ops[1])); break;
        case F_R_M16:
        case F_RR_M16: mode16(ops[1], field(ops[0]), out); break;
        case F_M16_R:
        case F_M16_RR: mode16(ops[0], field(ops[1]), out); break;
        case F_PAIRS: out.push_back(static_cast<uint8_t>((field(ops[0]) << 3) | field(ops[1]))); break;
        case F_JUMP:
            if (ops[0].kind == K_IND16) {
                out.push_back(field(ops[0]));
            } else {
                out.push_back(static_cast<uint8_t>(0x40 | (ops[0].kind == K_JIDX ? ops[0].reg << 3 : 0)));
                word(ops[0], out);
            }
            break;
        case F_R2_R1:
        case F_RR2_RR1: out.push_back(reg(ops[1])); out.push_back(reg(ops[0])); break;
        case F_ADDR16: word(ops[0], out); break;
        case F_RR_IMM16: out.push_back(reg(ops[0])); word(ops[1], out); break;
        case F_RR2_R1: out.push_back(reg(ops[1])); out.push_back(reg(ops[0])); break;
        case F_RR2_IMM8:
        case F_R2_IMM8: out.push_back(byte(ops[1])); out.push_back(reg(ops[0])); break;
        case F_BMOV:
            if (c.sub) { out.push_back(static_cast<uint8_t>(0x40 | bit(ops[1]))); out.push_back(reg(ops[0])); }
            else { out.push_back(bit(ops[2])); out.push_back(reg(ops[1])); }
            break;
        case F_BFLAG:
            if (c.sub >= 2) { out.push_back(static_cast<uint8_t>((c.sub << 6) | bit(ops[1]))); out.push_back(reg(ops[0])); }
            else { out.push_back(static_cast<uint8_t>((c.sub << 6) | bit(ops[2]))); out.push_back(reg(ops[1])); }
            break;
        case F_MOVM_R: out.push_back(reg(ops[0])); out.push_back(byte(ops[1])); out.push_back(reg(ops[2])); break;
        case F_MOVM_IMM: out.push_back(reg(ops[0])); out.push_back(byte(ops[1])); out.push_back(byte(ops[2])); break;
        case F_DBNZ: out[0] = static_cast<uint8_t>(op | ops[0].reg); out.push_back(relative(ops[1], 2)); break;
        case F_PAIR_IMM16: out[0] = static_cast<uint8_t>(op | field(ops[0])); word(ops[1], out); break;
        case F_BB_REG:
            out[0] = static_cast<uint8_t>(op | bit(ops[1]));
            out.push_back(reg(ops[0]));
            out.push_back(relative(ops[2], 3));
            break;
        case F_JMP_CC:
            out[0] = static_cast<uint8_t>(0x90 | (shorthand ? 8 : ops[0].cond));
            word(ops.back(), out);
            break;
        case F_BIT_REG: out[0] = static_cast<uint8_t>(op | bit(ops[1])); out.push_back(reg(ops[0])); break;
        case F_LOW_R: out[0] = static_cast<uint8_t>(op | ops[0].reg); out.push_back(reg(ops[1])); break;
        case F_R_LOW: out[0] = static_cast<uint8_t>(op | ops[1].reg); out.push_back(reg(ops[0])); break;
        case F_LOW_IMM8: out[0] = static_cast<uint8_t>(op | ops[0].reg); out.push_back(byte(ops[1])); break;
        case F_PORT_IMM8: out[0] = static_cast<uint8_t>(0xC8 | (ops[0].reg - 0x10)); out.push_back(byte(ops[1])); break;
        case F_BR_CC:
            out[0] = static_cast<uint8_t>(0xD0 | (shorthand ? 8 : ops[0].cond));
            out.push_back(relative(ops.back(), 2));
            break;
        case F_CALS: {
            int64_t t = number(ops[0], 0x1000, 0x1FFF, "CALS target (1000h-1FFFh)");
            out[0] = static_cast<uint8_t>(0xE0 | ((t >> 8) & 0x0F));
            out.push_back(static_cast<uint8_t>(t));
            break;
        }
        case F_ILLEGAL3: {
            mode8(ops[0], 0, out);
            out.push_back(byte(ops[1]));
            break;
        }
        case F_ILLEGAL: break;
    }
    return ok;
}

}  // namespace

bool asm_read_file(const std::string& path, std::string& contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool assemble(const std::string& path, AsmResult& result, const AsmReader& reader,
              const std::vector<std::string>& include_dirs) {
    result = AsmResult{};
    Assembler a(reader, result, include_dirs);
    return a.run(path);
}

std::string asm_hex_text(const AsmResult& result) {
    std::string text;
    char line[64];
    for (std::size_t i = 0; i < result.image.size();) {
        const uint32_t physical = result.start + static_cast<uint32_t>(i);
        // A record stays inside its 64 KB and ends before the next 64 KB boundary, so
        // that the loader's previous-end test sees the addresses go back there.
        std::size_t n = std::min<std::size_t>({16, result.image.size() - i, 0x10000 - (physical & 0xFFFF)});
        unsigned sum = static_cast<unsigned>(n) + ((physical >> 8) & 0xFF) + (physical & 0xFF);
        int k = std::snprintf(line, sizeof line, ":%02X%04X00", static_cast<unsigned>(n), physical & 0xFFFF);
        text.append(line, static_cast<std::size_t>(k));
        for (std::size_t j = 0; j < n; ++j) {
            std::snprintf(line, sizeof line, "%02X", result.image[i + j]);
            text += line;
            sum += result.image[i + j];
        }
        std::snprintf(line, sizeof line, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        text += line;
        i += n;
    }
    text += ":00000001FF\n";
    return text;
}

std::string asm_symbol_text(const AsmResult& result) {
    std::string text;
    int column = 0;
    for (const AsmSymbol& s : result.symbols) {
        if (!s.label) continue;
        const uint32_t logical = static_cast<uint32_t>(s.value) & 0xFFFF;
        unsigned address, bank;
        if (logical >= 0x1000 && logical <= 0x9FFF && s.physical >= 0) {
            bank = static_cast<unsigned>(s.physical) >> 13;
            address = (logical & 0xE000) | (static_cast<unsigned>(s.physical) & 0x1FFF);
        } else {
            bank = logical >> 13;
            address = logical;
        }
        char col[40];
        std::snprintf(col, sizeof col, "%04X:%03X %16.16s ", address, bank, s.name.c_str());
        text += col;
        if (++column == 3) {
            text += "\n";
            column = 0;
        }
    }
    if (column) text += "\n";
    return text;
}

std::string asm_cmc_text(const AsmResult& result, const std::string& image, bool image_is_hex, const std::string& sym) {
    char line[600];
    std::string text = "; written by zentrix-asm: the program image and its symbols\n";
    std::snprintf(line, sizeof line, "rd %s,%X\n", image.c_str(),
                  image_is_hex ? result.start & 0x1F0000 : result.start);
    text += line;
    if (!sym.empty()) text += "rd " + sym + "\n";
    return text;
}
