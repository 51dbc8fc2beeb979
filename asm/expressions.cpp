// Symbols and values: the definition of labels and EQUs, and the value of an expression
// against the symbols of this pass (or of the pass before, for those not defined yet).
#include "asm/assembler_impl.h"

namespace zentrix_asm {

// A label or EQU of this pass. Register names and words that read as numbers or registers
// are not symbols, and no symbol is defined twice.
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
    const std::string full = full_name(f, name);
    auto it = symbols_.find(full);
    if (it != symbols_.end()) {
        error(f, s.line, s.label_column, "'" + full + "' is defined twice (first at " + where(*it->second.file, it->second.line) + ")");
        return;
    }
    symbols_[full] = {value, physical, label, order_++, &f, s.line, s.label_column};
}

// An expression's value at the current address. A name is a symbol of this pass; one not
// defined yet (which makes the pass not final) has the value of the pass before, else it
// is a register-file name, whose value is the register's address.
EvalResult Assembler::eval(const SourceFile& f, int expr) {
    auto lookup = [&](const std::string& name, int64_t& v, int32_t& physical) -> int {
        const std::string full = full_name(f, name);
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

}  // namespace zentrix_asm
