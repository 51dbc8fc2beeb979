/*
 * Turns a source line into tokens, a range of tokens into a tree of nodes, and that tree into a
 * value. The parser is recursive descent with one cursor, and nodes land in the caller's pool,
 * linked by index so that the links survive the pool's growth. Names are stored unresolved and
 * looked up at evaluation, so one tree can be evaluated again after symbols change. Parse failures
 * travel up as -1, evaluation failures as a result with ok false, both with a reason and a column.
 */
#include "asm/asm_source.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int MAX_DEPTH = 64;     // nesting of parentheses and unary operators
// A long chain such as 1+1+1... leans left and is as deep as it is long, though its parsing nests
// little; MAX_DEPTH alone would not bound evaluate's recursion.
constexpr int MAX_NODES = 1000;   // values and operators of one expression (its evaluation recurses)

// The cast matters: isalnum is undefined for negative char values. Counting '.' as a word
// character makes a local label such as .loop one token.
bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

ExprNode expr_node(ExprType type) {
    ExprNode n;
    n.type = type;
    return n;
}

struct Parser {
    ExprPool& pool;
    const std::vector<Token>& t;
    std::size_t i, end;
    std::string why;
    int column = 0;
    int depth = 0;

    // False at the end of the range, so callers need no bounds check. The type test keeps a quoted
    // "(" from passing as a parenthesis.
    bool at(const char* op) const { return i < end && t[i].type == T_OP && t[i].text == op; }
    // Keeps the first reason only, and returns -1 so that callers can return its result directly.
    int fail(const std::string& w, int c) {
        if (why.empty()) {
            why = w;
            column = c;
        }
        return -1;
    }
    // Where to report something missing: the current token, or just past the last one. For "A+"
    // the tokens stand at columns 1 and 2, so the missing value is reported at 3.
    int here_column() const {
        if (i < end) return t[i].column;
        return end > 0 ? t[end - 1].column + static_cast<int>(t[end - 1].text.size()) : 1;
    }
    // Counted per parse, since the pool may already hold other expressions.
    int nodes = 0;

    // Operands are added before their operator, so a child's index is smaller than its parent's.
    int node(ExprNode n) {
        if (++nodes > MAX_NODES) return fail("expression too long", n.column);
        pool.push_back(std::move(n));
        return static_cast<int>(pool.size() - 1);
    }
    int binary(char op, int a, int b, int c) {
        ExprNode n = expr_node(E_BIN);
        n.op = op;
        n.a = a;
        n.b = b;
        n.column = c;
        return node(n);
    }

    // Precedence climbing, loosest first: | ^ & (<< >>) (+ -) (* / %) unary.
    int level(int l) {
        // Level l reads its operands at l + 1, so tighter operators group first: in 1+2*3 the
        // right side of + is all of 2*3. The loop folds to the left, so 10-4-3 is (10-4)-3 = 3.
        static const char* const ops[][3] = {{"|"}, {"^"}, {"&"}, {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"}};
        if (l == 6) return unary();
        int a = level(l + 1);
        if (a < 0) return -1;
        for (;;) {
            const char* found = nullptr;
            // Rows with fewer than three operators are padded with null pointers, which the test
            // skips.
            for (const char* op : ops[l])
                if (op && at(op)) found = op;
            if (!found) return a;
            int c = t[i].column;
            ++i;
            int b = level(l + 1);
            if (b < 0) return -1;
            // A node's op is a single character, so << becomes '<' and >> becomes '>'.
            char code = found[1] ? (found[0] == '<' ? '<' : '>') : found[0];
            a = binary(code, a, b, c);
        }
    }
    // Prefix operators apply from the right: -~5 is -(-6) = 6. Each parenthesis comes back through
    // here, so ((1)) uses three levels of depth. A failure leaves depth raised, which is harmless
    // as the parse ends there.
    int unary() {
        if (++depth > MAX_DEPTH) return fail("expression nested too deeply", here_column());
        int r;
        if (at("-") || at("~") || at("+")) {
            char op = t[i].text[0];
            int c = t[i].column;
            ++i;
            int a = unary();
            if (a < 0) return -1;
            // A unary plus adds no node, so its operand keeps its own type.
            if (op == '+') {
                r = a;
            } else {
                ExprNode n = expr_node(op == '-' ? E_NEG : E_NOT);
                n.a = a;
                n.column = c;
                r = node(n);
            }
        } else {
            r = primary();
        }
        --depth;
        return r;
    }
    int primary() {
        if (i >= end) return fail("a value is missing", here_column());
        const Token& k = t[i];
        // A one-character string counts as its character code: 'A' is 65. The unsigned cast keeps
        // codes above 127 positive.
        if (k.type == T_NUMBER || (k.type == T_STRING && k.text.size() == 1)) {
            ++i;
            ExprNode n = expr_node(E_NUM);
            n.value = k.type == T_NUMBER ? k.value : static_cast<unsigned char>(k.text[0]);
            n.column = k.column;
            return node(n);
        }
        if (k.type == T_STRING) return fail("a string where a value belongs", k.column);
        if (k.type == T_OP && k.text == "$") {
            ++i;
            ExprNode n = expr_node(E_HERE);
            n.column = k.column;
            return node(n);
        }
        if (k.type == T_OP && k.text == "(") {
            ++i;
            int a = level(0);
            if (a < 0) return -1;
            if (!at(")")) return fail("')' is missing", here_column());
            ++i;
            return a;
        }
        if (k.type == T_IDENT) {
            ++i;
            std::string u;
            // Only this copy is upper-cased, so the function names match in any case while a
            // symbol keeps its spelling.
            for (char c : k.text) u += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            ExprType f = u == "HIGH" ? E_HIGH : u == "LOW" ? E_LOW : u == "BANK" ? E_BANK : u == "PHYS" ? E_PHYS : E_SYM;
            // Without a parenthesis after it, HIGH, LOW, BANK or PHYS is an ordinary symbol name.
            if (f != E_SYM && at("(")) {
                ++i;
                int a = level(0);
                if (a < 0) return -1;
                if (!at(")")) return fail("')' is missing", here_column());
                ++i;
                // evaluate reads the operand's name directly, so it must be a symbol node:
                // BANK(FOO+1) is refused, while BANK((FOO)) passes because parentheses add no
                // node.
                if ((f == E_BANK || f == E_PHYS) && pool[static_cast<std::size_t>(a)].type != E_SYM)
                    return fail(u + " takes a label", k.column);
                ExprNode n = expr_node(f);
                n.a = a;
                n.column = k.column;
                return node(n);
            }
            ExprNode n = expr_node(E_SYM);
            n.name = k.text;
            n.column = k.column;
            return node(n);
        }
        return fail("unexpected '" + k.text + "'", k.column);
    }
};

}  // namespace

// Appends to tokens without clearing it; after a failure the tokens read so far remain there.
bool tokenize(const std::string& line, std::vector<Token>& tokens, std::string& why, int& column) {
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        const char c = line[i];
        const int col = static_cast<int>(i) + 1;
        if (c == ';') break;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        if (word_char(c)) {
            std::size_t b = i;
            while (i < n && word_char(line[i])) ++i;
            Token k{T_IDENT, line.substr(b, i - b)};
            k.column = col;
            int64_t v;
            // number_word decides first; a word it rejects is an identifier unless it starts with
            // a digit.
            if (number_word(k.text, v)) {
                k.type = T_NUMBER;
                k.value = v;
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                why = "malformed number '" + k.text + "'";
                column = col;
                return false;
            }
            tokens.push_back(std::move(k));
            continue;
        }
        if (c == '"' || c == '\'') {
            std::string s;
            ++i;
            bool closed = false;
            while (i < n) {
                char d = line[i++];
                // Tested before the escape, which consumes its next character itself; that is how
                // \" puts a quote inside a string.
                if (d == c) {
                    closed = true;
                    break;
                }
                if (d == '\\' && i < n) {
                    char e = line[i++];
                    switch (e) {
                        case 'n': d = '\n'; break;
                        case 'r': d = '\r'; break;
                        case 't': d = '\t'; break;
                        case '0': d = '\0'; break;
                        // Any other escaped character stands for itself, the backslash and both
                        // quotes included.
                        default: d = e; break;
                    }
                }
                s += d;
            }
            if (!closed) {
                why = "string without its closing quote";
                column = col;
                return false;
            }
            if (s.empty()) {
                why = "empty string";
                column = col;
                return false;
            }
            Token k{T_STRING, s};
            k.column = col;
            tokens.push_back(std::move(k));
            continue;
        }
        // Only the doubled forms are operators; a lone < or > is missing from the list below and
        // is reported as unexpected.
        if ((c == '<' || c == '>') && i + 1 < n && line[i + 1] == c) {
            tokens.push_back({T_OP, std::string(2, c), 0, col});
            i += 2;
            continue;
        }
        if (std::strchr(",#@()+-*/%&|^~:=$", c)) {
            tokens.push_back({T_OP, std::string(1, c), 0, col});
            ++i;
            continue;
        }
        why = std::string("unexpected character '") + c + "'";
        // Control and non-ASCII characters are left out of the message.
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) why = "unexpected character";
        column = col;
        return false;
    }
    return true;
}

int parse_expression(ExprPool& pool, const std::vector<Token>& tokens, std::size_t begin, std::size_t end,
                     std::string& why, int& column) {
    Parser p{pool, tokens, begin, end, {}, 0, 0, 0};
    int r = p.level(0);
    // level() stops at the first token it cannot use, so leftovers, as in "1 2", are an error
    // here. Nodes already added stay in the pool.
    if (r >= 0 && p.i < end) r = p.fail("unexpected '" + tokens[p.i].text + "'", tokens[p.i].column);
    if (r < 0) {
        why = p.why;
        column = p.column;
    }
    return r;
}

// Walks the tree depth first; here is the value of $. An operand's failure is returned unchanged,
// so the column points at the operand and not at the operator around it.
EvalResult evaluate(const ExprPool& pool, int index, int64_t here, const SymbolLookup& lookup) {
    const ExprNode& n = pool[static_cast<std::size_t>(index)];
    auto sub = [&](int k) { return evaluate(pool, k, here, lookup); };
    auto bad = [&](const std::string& why) { return EvalResult{false, 0, why, n.column}; };
    switch (n.type) {
        case E_NUM: return {true, n.value, "", 0};
        case E_HERE: return {true, here, "", 0};
        case E_SYM: {
            int64_t v;
            int32_t physical;
            if (!lookup(n.name, v, physical)) return bad("undefined symbol '" + n.name + "'");
            return {true, v, "", 0};
        }
        case E_BANK:
        case E_PHYS: {
            const ExprNode& s = pool[static_cast<std::size_t>(n.a)];
            int64_t v;
            int32_t physical;
            if (!lookup(s.name, v, physical)) return EvalResult{false, 0, "undefined symbol '" + s.name + "'", s.column};
            // A negative physical marks a symbol without a physical address; its plain value is
            // used instead. A bank is 8 KB, hence the shift by 13: physical 6000h is in bank 3.
            int64_t p = physical >= 0 ? physical : v;
            return {true, n.type == E_BANK ? p >> 13 : p, "", 0};
        }
        case E_NEG:
        case E_NOT:
        case E_HIGH:
        case E_LOW: {
            EvalResult a = sub(n.a);
            if (!a.ok) return a;
            // HIGH and LOW pick bytes 1 and 0: 1234h gives 12h and 34h.
            a.value = n.type == E_NEG ? -a.value : n.type == E_NOT ? ~a.value
                    : n.type == E_HIGH ? (a.value >> 8) & 0xFF : a.value & 0xFF;
            return a;
        }
        case E_BIN: {
            // The left operand goes first, so when both fail the left one's error is reported.
            EvalResult a = sub(n.a);
            if (!a.ok) return a;
            EvalResult b = sub(n.b);
            if (!b.ok) return b;
            int64_t x = a.value, y = b.value, r = 0;
            switch (n.op) {
                case '+': r = x + y; break;
                case '-': r = x - y; break;
                case '*':
                    // Checked by division before multiplying: for x = 10000h the limit is FFFFh,
                    // so y = 10000h is refused. The x != 0 test guards that division.
                    if (x != 0 && std::llabs(y) > 0xFFFFFFFFLL / std::llabs(x)) return bad("value out of range");
                    r = x * y;
                    break;
                case '/':
                case '%':
                    if (y == 0) return bad("division by zero");
                    // Both truncate toward zero: -7 / 2 is -3 and -7 % 2 is -1.
                    r = n.op == '/' ? x / y : x % y;
                    break;
                case '&': r = x & y; break;
                case '|': r = x | y; break;
                case '^': r = x ^ y; break;
                // Counts outside 0-62 never reach the C++ shift, which is undefined for negative
                // counts and for 64 or more. The unsigned cast lets negative values shift left: -1
                // << 4 is -16.
                case '<': r = (y < 0 || y > 62) ? 0 : static_cast<int64_t>(static_cast<uint64_t>(x) << y); break;
                // An out-of-range count gives what is left once every bit is shifted out: -1 for a
                // negative value, otherwise 0.
                case '>': r = (y < 0 || y > 62) ? (x < 0 ? -1 : 0) : x >> y; break;
            }
            // Values stay within 32 bits, so products and shifts cannot overflow.
            if (r > 0xFFFFFFFFLL || r < -0xFFFFFFFFLL) return bad("value out of range");
            return {true, r, "", 0};
        }
    }
    return bad("bad expression");
}
