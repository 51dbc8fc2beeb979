// Macros and repetitions: "name MACRO p1, p2" ... "ENDM" defines a macro whose body is
// assembled, with the arguments in place of the parameters, wherever "name a, b" stands;
// "REPT n" ... "ENDR" assembles its body n times. Each use and each repetition is an
// expansion of its own (a SourceFile made once and kept for the later passes), whose
// labels beginning with "." are its own.
#include "asm/assembler_impl.h"

namespace zentrix_asm {

namespace {

constexpr int64_t MAX_REPEAT = 65536;
constexpr unsigned MAX_EXPANDING = 8;  // macro uses and REPTs inside one another
// Lines of all expansions together, an empty one counting as one: the longest REPT of one
// line fits, and a macro that uses itself several times stops here.
constexpr std::size_t MAX_EXPANDED = 65536;

// The index of the ENDM of the MACRO at i, or of the ENDR of the REPT at i (REPTs nest);
// the number of statements when there is none.
std::size_t block_end(const SourceFile& f, std::size_t i) {
    const bool repeat = f.statements[i].word == "REPT";
    int open = 0;
    for (std::size_t j = i + 1; j < f.statements.size(); ++j) {
        const Statement& t = f.statements[j];
        if (t.op != Op::Cmd) continue;
        if (!repeat && t.word == "ENDM") return j;
        if (repeat && t.word == "REPT") ++open;
        if (repeat && t.word == "ENDR" && open-- == 0) return j;
    }
    return f.statements.size();
}

// A word that cannot name a macro or a parameter: a number, a register or a mnemonic.
bool reserved_word(const std::string& word) {
    int64_t v;
    Operand o{};
    std::string why;
    const std::string u = upper(word);
    return number_word(word, v) || register_word(word, o, why) || register_index(word) >= 0 || u == "BF" ||
           is_directive(u) || mnemonic_table().count(u) || u == "EQU" || u == "HIGH" || u == "LOW" ||
           u == "BANK" || u == "PHYS";
}

}  // namespace

// A MACRO or REPT line and its body: a macro is defined, a REPT's body assembled its number
// of times; in a part that an IF leaves out, the whole block is passed over. Returns the
// index of the block's last statement (its ENDM or ENDR).
std::size_t Assembler::block(SourceFile& f, std::size_t i, unsigned depth) {
    const std::size_t end = block_end(f, i);
    if (!active()) return end;
    Statement& s = f.statements[i];
    if (s.word == "MACRO" && f.expansion) {
        error(f, s.line, s.word_column, "a macro cannot be defined inside a macro or REPT body");
        return end;
    }
    if (end == f.statements.size())
        error(f, s.line, s.word_column, s.word == "MACRO" ? "MACRO without ENDM" : "REPT without ENDR");
    if (s.word == "MACRO") {
        define_macro(f, i, end);
        for (std::size_t j = i; j <= end && j < f.statements.size(); ++j) list_source(f, f.statements[j]);
    } else {
        repeat(f, i, end, depth);
    }
    return end;
}

// name MACRO p1, p2: the macro, from here on in this pass. Its body is read again at
// every use, so it is not assembled here.
void Assembler::define_macro(SourceFile& f, std::size_t i, std::size_t end) {
    Statement& s = f.statements[i];
    if (!s.error.empty()) return error(f, s.line, s.error_column, s.error);
    if (s.label.empty()) return error(f, s.line, s.word_column, "MACRO needs a name before it: name MACRO p1, p2");
    if (reserved_word(s.label))
        return error(f, s.line, s.label_column, "'" + s.label + "' is a mnemonic, directive, register or number");
    Macro m;
    m.name = s.label;
    m.file = &f;
    m.first = i + 1;
    m.end = end;
    for (const auto& p : s.raw) {
        if (p.size() != 1 || p[0].type != T_IDENT)
            return error(f, s.line, p.empty() ? s.word_column : p[0].column, "a macro parameter is a name");
        if (reserved_word(p[0].text))
            return error(f, s.line, p[0].column, "'" + p[0].text + "' is a mnemonic, directive, register or number");
        for (const std::string& q : m.params)
            if (q == p[0].text) return error(f, s.line, p[0].column, "parameter '" + q + "' twice");
        m.params.push_back(p[0].text);
    }
    const std::string key = upper(m.name);
    if (macros_.count(key)) return error(f, s.line, s.label_column, "macro '" + m.name + "' is defined twice");
    Macro& kept = definitions_[&s];
    kept = std::move(m);
    macros_[key] = &kept;
}

// REPT n: the body n times, each repetition an expansion of its own.
void Assembler::repeat(SourceFile& f, std::size_t i, std::size_t end, unsigned depth) {
    Statement& s = f.statements[i];
    list_without_bytes(f, s);
    if (!s.error.empty()) return error(f, s.line, s.error_column, s.error);
    if (!operand_count(f, s, 1, 1)) return;
    int64_t n = 0;
    bool known;
    if (!raw_value(f, s, s.raw[0], n, known)) return;
    if (n < 0 || n > MAX_REPEAT) return error(f, s.line, s.raw[0][0].column, "REPT takes 0 to 65536");
    if (depth + 1 >= MAX_NESTING || expanding_ >= MAX_EXPANDING)
        return error(f, s.line, s.word_column, "REPT nested too deeply (8 macros and REPTs)");
    Macro body;
    body.name = "REPT";
    body.file = &f;
    body.first = i + 1;
    body.end = end;
    for (int64_t k = 0; k < n && !ended_; ++k) {
        SourceFile* e = expansion(f, s, static_cast<std::size_t>(k), body, nullptr);
        if (!e) return;
        ++expanding_;
        walk(*e, depth + 1);
        --expanding_;
    }
    if (end < f.statements.size()) list_without_bytes(f, f.statements[end]);
}

// name a, b: the macro's body with the arguments, when a macro of that name is defined by
// now; otherwise the word is an unknown mnemonic.
void Assembler::use_macro(SourceFile& f, Statement& s, unsigned depth) {
    list_without_bytes(f, s);
    auto it = macros_.find(s.word);
    if (it == macros_.end()) return error(f, s.line, s.word_column, "unknown mnemonic '" + s.word + "'");
    const Macro& m = *it->second;
    if (s.raw.size() != m.params.size()) {
        const std::size_t n = m.params.size();
        return error(f, s.line, s.word_column,
                     m.name + " takes " + std::to_string(n) + (n == 1 ? " argument" : " arguments") + ", not " +
                         std::to_string(s.raw.size()));
    }
    if (depth + 1 >= MAX_NESTING || expanding_ >= MAX_EXPANDING)
        return error(f, s.line, s.word_column, "macros nested too deeply (8 levels: a macro that uses itself?)");
    SourceFile* e = expansion(f, s, 0, m, &s.raw);
    if (!e) return;
    ++expanding_;
    walk(*e, depth + 1);
    --expanding_;
}

SourceFile* Assembler::expansion(const SourceFile& f, const Statement& s, std::size_t k, const Macro& body,
                                 const std::vector<std::vector<Token>>* args) {
    Expansions& made = expansions_[&s];
    if (made.body != (args ? &body : nullptr)) {
        made.body = args ? &body : nullptr;
        made.files.clear();
    }
    auto& kept = made.files;
    if (k < kept.size()) return kept[k].get();
    const SourceFile& home = *body.file;
    const std::size_t lines = body.end - body.first;
    const std::size_t cost = lines ? lines : 1;
    if (expanded_lines_ + cost > MAX_EXPANDED) {
        // Past the error limit too: this is why the assembly stopped.
        errors_.push_back(f.context + f.path + ":" + std::to_string(s.line) + ":" + std::to_string(s.word_column) +
                          ": more than 65536 lines from macros and REPTs (a macro that uses itself?)");
        overflow_ = ended_ = true;
        return nullptr;
    }
    expanded_lines_ += cost;
    auto e = std::make_unique<SourceFile>();
    e->path = home.path;
    e->dir = home.dir;
    e->expansion = true;
    e->first_line = lines ? home.statements[body.first].line : 1;
    const std::string use = f.path + ":" + std::to_string(s.line);
    e->context = args ? f.context + use + ":" + std::to_string(s.word_column) + ": in " + body.name + ": " : f.context;
    e->origin = args ? " (in " + body.name + " at " + use + ")" + f.origin : f.origin;
    e->scope = body.name + "#" + std::to_string(++expansions_made_[upper(body.name)]);
    e->statements.resize(lines);
    e->tokens.resize(lines);
    for (std::size_t j = 0; j < lines; ++j) {
        const Statement& line = home.statements[body.first + j];
        e->lines.push_back(home.line_text(line.line));
        Statement& t = e->statements[j];
        t.line = line.line;
        // The body's tokens: an expansion keeps those it was parsed from (its arguments in
        // place), a source file's lines are read again.
        std::vector<Token> tokens;
        if (home.expansion) {
            tokens = home.tokens[body.first + j];
        } else if (!tokenize(e->lines.back(), tokens, t.error, t.error_column)) {
            continue;
        }
        if (!line.error.empty() && home.expansion) {
            t.error = line.error;
            t.error_column = line.error_column;
            continue;
        }
        if (args) {
            // A parameter's name, wherever it stands as a word, becomes its argument's
            // tokens, at the parameter's column (an error in them points there).
            std::vector<Token> substituted;
            for (const Token& token : tokens) {
                std::size_t p = 0;
                while (p < body.params.size() && !(token.type == T_IDENT && token.text == body.params[p])) ++p;
                if (p == body.params.size()) {
                    substituted.push_back(token);
                    continue;
                }
                for (Token a : (*args)[p]) {
                    a.column = token.column;
                    substituted.push_back(std::move(a));
                }
            }
            tokens = std::move(substituted);
        }
        parse_line(*e, t, tokens);
        e->tokens[j] = std::move(tokens);
    }
    kept.push_back(std::move(e));
    return kept.back().get();
}

}  // namespace zentrix_asm
