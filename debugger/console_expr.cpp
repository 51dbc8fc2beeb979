/*
 * Turns the text of an expression into a flat list of stack-machine operations and evaluates that
 * list against the emulated machine's registers and memory. A parse runs tokenize, then Parser,
 * which builds a tree of nodes and folds constants on the way, then emit, which flattens the tree;
 * names are resolved here, so evaluation looks nothing up by name. Evaluation is one pass of
 * run_ops over the finished list, which must end in OP_END and must have passed the stack_depth
 * check, since the loop tests neither. Register and memory reads go through the same helpers that
 * are offered to other debugger code.
 */
#include "debugger/console_expr.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/machine.h"
#include "core/registers.h"
#include "cpu/cpu.h"
#include "cpu/instruction_forms.h"
#include "debugger/disasm.h"
#include "debugger/symbols.h"

namespace {

// ---- Operations ----
enum Code : uint8_t {
    OP_CONST,  // must be 0: constant() looks for a single one
    // The order of the codes carries meaning. Everything up to OP_FILE pushes a value, OP_BYTE to
    // OP_BOOL replace the top one, and from OP_ADD up to OP_END two values become one. combine()
    // and stack_depth() compare against these borders, and every code must stay below 80h to leave
    // room for RIGHT_CONSTANT.
    OP_PC,
    OP_WORKING,  // working register arg
    OP_PAIR,     // register pair whose first register is arg
    OP_FILE,     // register-file byte arg (10h-7Fh), as a program reads it
    OP_BYTE,     // the byte at the address on the stack, in space arg
    OP_WORD,     // the big-endian word there
    OP_NEG,
    OP_NOT,
    OP_LNOT,
    OP_BOOL,
    OP_ADD,
    OP_SUB,
    OP_MUL,
    OP_DIV,
    OP_MOD,
    OP_AND,
    OP_OR,
    OP_XOR,
    OP_SHL,
    OP_SHR,
    OP_EQ,
    OP_NE,
    OP_LT,
    OP_LE,
    OP_GT,
    OP_GE,
    OP_AND_THEN,  // &&: a false left side is the answer (jump to value), else it is dropped
    OP_OR_ELSE,   // ||: a true left side gives 1 (jump), else it is dropped
    OP_END,       // the last operation of every expression: the value is on the stack
};
// A binary operation whose right operand is a constant carries it (value) and this bit,
// so that "r0 == 5" is two operations, not three.
constexpr uint8_t RIGHT_CONSTANT = 0x80;

// parse_text refuses an expression that would need more, which is why run_ops pushes without a
// bounds check.
constexpr int MAX_STACK = 64;     // values an evaluation holds at once
// Bounds the parser's recursion. A parenthesis or unary operator costs one level, a bracket two:
// one in memory() and one in the prefix() of the address inside it.
constexpr int MAX_NESTING = 64;   // parentheses, brackets and unary operators
constexpr std::size_t MAX_OPS = 1000;

// ---- Tokens ----
enum TokenKind : uint8_t { TK_NUMBER, TK_NAME, TK_PREFIX, TK_WORD_OPEN, TK_OP, TK_END };
struct Token {
    TokenKind kind;
    std::string text;
    // Set for TK_NUMBER; the other kinds leave it 0.
    int64_t value = 0;
    int column = 0;  // 1-based in the line
};

// The cast matters: isalnum is undefined for a negative char, which a byte above 7Fh can be.
bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Reads the half-open range begin to end, but counts columns from the start of the line, so that
// an error can be marked under the whole line. On success the list ends in TK_END, the one token
// the parser never steps past; it can therefore look at the current token without checking an
// index.
bool tokenize(const std::string& line, std::size_t begin, std::size_t end, std::vector<Token>* out, ExprError* error) {
    static const char* const pairs[] = {"<<", ">>", "==", "!=", "<=", ">=", "&&", "||"};
    std::size_t i = begin;
    while (i < end) {
        const char c = line[i];
        const int column = static_cast<int>(i) + 1;
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (word_char(c)) {
            std::size_t b = i;
            while (i < end && word_char(line[i])) ++i;
            Token t{TK_NAME, line.substr(b, i - b), 0, column};
            const std::string l = lower(t.text);
            // A prefix letter counts only with the colon directly behind it, and w only with the
            // bracket directly behind it; with a space between, the letter is an ordinary word.
            if (i < end && line[i] == ':' && (l == "p" || l == "v" || l == "r" || l == "b")) {
                t.kind = TK_PREFIX;
                ++i;
            } else if (i < end && line[i] == '[' && l == "w") {
                t.kind = TK_WORD_OPEN;
                ++i;
            } else if (number_word(t.text, t.value)) {
                // Numbers win over names: a symbol whose spelling number_word accepts cannot be
                // reached by name. A word it refuses becomes a name, unless it starts with a
                // digit, which is an error.
                t.kind = TK_NUMBER;
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                *error = {"malformed number '" + t.text + "'", column};
                return false;
            }
            out->push_back(std::move(t));
            continue;
        }
        // Exactly one character between two equal quotes, giving its byte value 0-255: 'A' is 65.
        // An empty pair or a longer text does not match and ends as an unexpected quote.
        if ((c == '\'' || c == '"') && i + 2 < end && line[i + 2] == c && line[i + 1] != c) {
            out->push_back({TK_NUMBER, line.substr(i, 3), static_cast<unsigned char>(line[i + 1]), column});
            i += 3;
            continue;
        }
        bool paired = false;
        // Pairs are tried before single characters, otherwise "<<" would arrive as two "<" tokens.
        for (const char* p : pairs) {
            if (i + 1 < end && line[i] == p[0] && line[i + 1] == p[1]) {
                out->push_back({TK_OP, p, 0, column});
                i += 2;
                paired = true;
                break;
            }
        }
        if (paired) continue;
        // strchr also finds the terminating zero of its string, so a zero byte in the line needs
        // the extra test to be refused.
        if (std::strchr("+-*/%&|^~!<>()[]", c) && c) {
            out->push_back({TK_OP, std::string(1, c), 0, column});
            ++i;
            continue;
        }
        const bool printable = static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 127;
        *error = {printable ? std::string("unexpected '") + c + "'" : std::string("unexpected character"), column};
        return false;
    }
    // The end token's column is one past the last character, where "is missing" errors then point.
    out->push_back({TK_END, "", 0, static_cast<int>(end) + 1});
    return true;
}

// ---- The tree the parser builds, compiled into operations ----
struct Node {
    Code code;
    int64_t value = 0;
    uint8_t arg = 0;
    // Operands are indexes into the node vector, -1 for none. Pointers would dangle when the
    // vector grows.
    int a = -1, b = -1;
    int column = 0;
};

bool is_constant(const Node& n) { return n.code == OP_CONST; }

// Two's-complement arithmetic on 64 bits: overflow wraps instead of being undefined.
int64_t wrap(uint64_t v) { return static_cast<int64_t>(v); }

// A binary operation on two values; false for a division by zero.
ZX_ALWAYS_INLINE bool binary(Code code, int64_t x, int64_t y, int64_t* r) {
    // The sum, difference and product are taken unsigned, where overflow is defined, and then
    // converted back by wrap().
    const uint64_t ux = static_cast<uint64_t>(x), uy = static_cast<uint64_t>(y);
    switch (code) {
        case OP_ADD: *r = wrap(ux + uy); return true;
        case OP_SUB: *r = wrap(ux - uy); return true;
        case OP_MUL: *r = wrap(ux * uy); return true;
        case OP_DIV:
        case OP_MOD:
            if (y == 0) return false;
            if (y == -1) *r = code == OP_DIV ? wrap(0 - ux) : 0;  // INT64_MIN / -1 would trap
            else *r = code == OP_DIV ? x / y : x % y;
            return true;
        case OP_AND: *r = x & y; return true;
        case OP_OR: *r = x | y; return true;
        case OP_XOR: *r = x ^ y; return true;
        // C++ leaves shifts by a negative count or by more than 63 undefined. Here they act as if
        // every bit had been shifted out: a left shift gives 0, a right shift only copies of the
        // sign, so -8 >> 70 is -1.
        case OP_SHL: *r = (y < 0 || y > 63) ? 0 : wrap(ux << y); return true;
        case OP_SHR: *r = (y < 0 || y > 63) ? (x < 0 ? -1 : 0) : x >> y; return true;
        case OP_EQ: *r = x == y; return true;
        case OP_NE: *r = x != y; return true;
        case OP_LT: *r = x < y; return true;
        case OP_LE: *r = x <= y; return true;
        case OP_GT: *r = x > y; return true;
        case OP_GE: *r = x >= y; return true;
        default: *r = 0; return true;
    }
}

// OP_BOOL is the default case: any nonzero value becomes 1. Negating INT64_MIN wraps to itself.
int64_t unary(Code code, int64_t x) {
    switch (code) {
        case OP_NEG: return wrap(0 - static_cast<uint64_t>(x));
        case OP_NOT: return ~x;
        case OP_LNOT: return x == 0;
        default: return x != 0;
    }
}

std::string space_text(Space s) { return space_name(s); }

// Negative values are printed in decimal, since their hex form would be sixteen digits: 255 gives
// FFh, -1 gives -1.
std::string hex_text(int64_t v) {
    char s[32];
    if (v < 0) std::snprintf(s, sizeof s, "%lld", static_cast<long long>(v));
    else std::snprintf(s, sizeof s, "%llXh", static_cast<unsigned long long>(v));
    return s;
}

std::string outside_text(int64_t a, Space s) {
    return "address " + hex_text(a) + " outside the " + space_text(s) + " space (0-" +
           hex_text(space_size(s) - 1) + ")";
}

// Recursive descent over the tokens, with i_ as the cursor. Each parsing method returns the index
// of the node it built, or -1 once fail() has recorded the reason; a caller that gets -1 passes it
// up without going on. The tokens and nodes are held by reference and must outlive the parser.
class Parser {
public:
    Parser(const std::vector<Token>& tokens, std::vector<Node>& nodes) : t_(tokens), nodes_(nodes) {}

    // An expression up to the end of the tokens, an address when space is given; the
    // root node or -1.
    int whole(Space* space) {
        int r = space ? address_expression(space) : expression();
        // Tokens left over mean two values without an operator between them, or a stray closing
        // bracket: "r0 r1" fails at r1.
        if (r >= 0 && t_[i_].kind != TK_END) return fail("unexpected '" + t_[i_].text + "'", t_[i_].column);
        return r;
    }
    const ExprError& error() const { return error_; }

private:
    const std::vector<Token>& t_;
    std::vector<Node>& nodes_;
    std::size_t i_ = 0;
    int nesting_ = 0;
    Space context_ = Space::LOGICAL;  // the space of the address being parsed
    ExprError error_;

    int fail(const std::string& message, int column) {
        // The first message stands. The -1 lets callers write "return fail(...)".
        if (error_.message.empty()) error_ = {message, column};
        return -1;
    }
    bool at(const char* op) const { return t_[i_].kind == TK_OP && t_[i_].text == op; }

    int add(Node n) {
        // Counts every node made, including operands that folding leaves behind: 1 + 2 takes three
        // nodes, though one operation results.
        if (nodes_.size() >= MAX_OPS) return fail("expression too long", n.column);
        nodes_.push_back(n);
        return static_cast<int>(nodes_.size() - 1);
    }

    // Folds an operation on constants into a constant.
    int combine(Code code, int a, int b, int column) {
        // An operand of -1 has already reported its error. A unary code has no b, so b is tested
        // for binary codes only.
        if (a < 0 || (b < 0 && code >= OP_ADD)) return -1;
        // x and y point into nodes_, which add() may move. Whatever is needed from them has to be
        // read before add() is called.
        const Node& x = nodes_[static_cast<std::size_t>(a)];
        if (code < OP_ADD) {
            if (is_constant(x)) {
                Node n{OP_CONST, unary(code, x.value)};
                n.column = column;
                return add(n);
            }
            Node n{code};
            n.a = a;
            n.column = column;
            return add(n);
        }
        const Node& y = nodes_[static_cast<std::size_t>(b)];
        // && and || are kept out because binary() does not compute them; they are handled below.
        if (is_constant(x) && is_constant(y) && code != OP_AND_THEN && code != OP_OR_ELSE) {
            int64_t r;
            // With both sides constant a zero divisor is refused while parsing. With "r0 / 0" the
            // left side is unknown until evaluation, so the error comes only then.
            if (!binary(code, x.value, y.value, &r)) return fail("division by zero", column);
            Node n{OP_CONST, r};
            n.column = column;
            return add(n);
        }
        if (is_constant(x) && (code == OP_AND_THEN || code == OP_OR_ELSE)) {
            // A constant left side decides at once, or leaves the right side alone.
            const bool decided = code == OP_AND_THEN ? x.value == 0 : x.value != 0;
            // The right side has been parsed by now, so an unknown name in it is still an error,
            // but its nodes are left unreferenced and emit() never visits them.
            if (decided) {
                Node n{OP_CONST, code == OP_AND_THEN ? 0 : 1};
                n.column = column;
                return add(n);
            }
            // The answer is the right side reduced to 0 or 1: "1 && r0" becomes OP_BOOL on r0, and
            // a constant right side folds once more.
            return combine(OP_BOOL, b, -1, column);
        }
        Node n{code};
        n.a = a;
        n.b = b;
        n.column = column;
        return add(n);
    }

    // Loosest first: || && comparisons | ^ & shifts + - * / % unary. The bit operators
    // bind tighter than the comparisons, so "[flags] & 80h == 80h" tests the bit.
    int expression() { return level(0); }
    int level(int l) {
        struct Level {
            const char* ops[6];
            Code codes[6];
        };
        // One row per precedence level; level(l) handles row l and takes its operands from row l +
        // 1. Unused places in a row are null and end the search, and the full row of comparisons
        // is ended by the count of 6.
        static const Level levels[] = {
            {{"||"}, {OP_OR_ELSE}},
            {{"&&"}, {OP_AND_THEN}},
            {{"==", "!=", "<", "<=", ">", ">="}, {OP_EQ, OP_NE, OP_LT, OP_LE, OP_GT, OP_GE}},
            {{"|"}, {OP_OR}},
            {{"^"}, {OP_XOR}},
            {{"&"}, {OP_AND}},
            {{"<<", ">>"}, {OP_SHL, OP_SHR}},
            {{"+", "-"}, {OP_ADD, OP_SUB}},
            {{"*", "/", "%"}, {OP_MUL, OP_DIV, OP_MOD}},
        };
        constexpr int count = sizeof levels / sizeof levels[0];
        // Past the last row come the unary operators and the values themselves.
        if (l == count) return prefix();
        int a = level(l + 1);
        for (;;) {
            if (a < 0) return -1;
            int found = -1;
            for (int k = 0; k < 6 && levels[l].ops[k]; ++k)
                if (at(levels[l].ops[k])) found = k;
            if (found < 0) return a;
            const int column = t_[i_].column;
            ++i_;
            // The right operand comes from the next tighter row and the loop goes on with the
            // result as left side, so operators of one row group to the left: 9 - 3 - 2 is (9 - 3)
            // - 2 = 4.
            int b = level(l + 1);
            if (b < 0) return -1;
            a = combine(levels[l].codes[found], a, b, column);
        }
    }

    int prefix() {
        // Error returns skip the matching decrement, which does no harm because the first error
        // ends the parse.
        if (++nesting_ > MAX_NESTING) return fail("expression nested too deeply", t_[i_].column);
        int r;
        if (at("-") || at("~") || at("!") || at("+")) {
            const char op = t_[i_].text[0];
            const int column = t_[i_].column;
            ++i_;
            // Calls itself, so operators stack up from right to left, as in -~r0, and bind tighter
            // than any binary one: "!r0 == 0" compares the result of !r0.
            int a = prefix();
            r = op == '+' ? a : combine(op == '-' ? OP_NEG : op == '~' ? OP_NOT : OP_LNOT, a, -1, column);
        } else {
            r = primary();
        }
        --nesting_;
        return r;
    }

    int primary() {
        const Token& k = t_[i_];
        switch (k.kind) {
            // The cursor is still at 0 only if there was no token at all; otherwise something
            // before this point lacks its operand.
            case TK_END: return fail(i_ == 0 ? "an expression is missing" : "a value is missing", k.column);
            case TK_NUMBER: {
                ++i_;
                Node n{OP_CONST, k.value};
                n.column = k.column;
                return add(n);
            }
            case TK_NAME: ++i_; return name(k);
            // Only address_expression() takes a prefix, as the first token of an address: [v:0] is
            // accepted, v:[0] is not.
            case TK_PREFIX: return fail("'" + k.text + ":' belongs before an address in brackets", k.column);
            case TK_WORD_OPEN: ++i_; return memory(true, k.column);
            case TK_OP:
                if (k.text == "(") {
                    ++i_;
                    int a = expression();
                    if (a < 0) return -1;
                    if (!at(")")) return fail("')' is missing", t_[i_].column);
                    ++i_;
                    // Parentheses leave no node; they only shaped the order of parsing.
                    return a;
                }
                if (k.text == "[") {
                    ++i_;
                    return memory(false, k.column);
                }
                return fail("unexpected '" + k.text + "'", k.column);
        }
        return -1;
    }

    // [ADDR] and w[ADDR], the bracket already taken. Errors point at the address.
    int memory(bool word, int column) {
        if (++nesting_ > MAX_NESTING) return fail("expression nested too deeply", column);
        Space space;
        // Taken before the address is parsed, so it is the column of the prefix, if there is one,
        // or of the first token after the bracket.
        const int address_column = t_[i_].column;
        int a = address_expression(&space);
        --nesting_;
        if (a < 0) return -1;
        if (!at("]")) return fail("']' is missing", t_[i_].column);
        ++i_;
        // A constant address is checked once here, so a mistyped one is reported at parse time. A
        // computed address is checked by run_ops on each evaluation.
        const Node& x = nodes_[static_cast<std::size_t>(a)];
        if (is_constant(x) && (x.value < 0 || x.value >= space_size(space)))
            return fail(outside_text(x.value, space), address_column);
        Node n{word ? OP_WORD : OP_BYTE};
        n.arg = static_cast<uint8_t>(space);
        n.a = a;
        n.column = address_column;
        return add(n);
    }

    // An optional prefix, then an expression. After "p:" symbols are physical addresses;
    // after "r:" register names are the registers' numbers (r:UARTT is 2Bh).
    int address_expression(Space* space) {
        *space = Space::LOGICAL;
        if (t_[i_].kind == TK_PREFIX) {
            const char p = static_cast<char>(std::tolower(static_cast<unsigned char>(t_[i_].text[0])));
            *space = p == 'p' ? Space::PHYSICAL : p == 'v' ? Space::VRAM : p == 'r' ? Space::REGISTER : Space::BRAM;
            ++i_;
        }
        // An inner bracket starts its own address, without a prefix a logical one, and the outer
        // space has to come back after it. In [p:X + [Y]] the symbol X gives a physical address
        // and Y a logical one.
        const Space outer = context_;
        context_ = *space;
        int a = expression();
        context_ = outer;
        return a;
    }

    int name(const Token& k) {
        RegisterName r;
        std::string why;
        // Registers are tried before symbols, so a symbol spelled like a register is hidden by it.
        if (register_by_name(k.text, &r, &why)) {
            Node n{r.kind == RegisterName::PC        ? OP_PC
                   : r.kind == RegisterName::WORKING ? OP_WORKING
                   : r.kind == RegisterName::PAIR    ? OP_PAIR
                                                     : OP_FILE};
            n.arg = r.index;
            // After "r:" the name stands for its number and not for its contents; PC keeps its
            // value. The whole node is replaced, so the column must be set afterwards.
            if (context_ == Space::REGISTER && r.kind != RegisterName::PC) n = Node{OP_CONST, r.index};
            n.column = k.column;
            return add(n);
        }
        // The name has the form of a register but no such register exists, like r16. It is refused
        // here and not looked up as a symbol.
        if (!why.empty()) return fail(why, k.column);
        SymbolRecord s;
        if (find_symbol_by_name(k.text.c_str(), &s)) {
            // The symbol's address is fixed as a constant at parse time; the expression does not
            // follow later changes to the symbol table.
            Node n{OP_CONST, context_ == Space::PHYSICAL ? static_cast<int64_t>(symbol_key(s)) : s.address};
            n.column = k.column;
            return add(n);
        }
        return fail("unknown name '" + k.text + "'", k.column);
    }
};

// Post-order: the operands' operations, then the node's own; && and || jump over their
// right side when the left side decides.
void emit(const std::vector<Node>& nodes, int index, std::vector<ExprOp>& ops) {
    const Node& n = nodes[static_cast<std::size_t>(index)];
    if (n.code == OP_AND_THEN || n.code == OP_OR_ELSE) {
        emit(nodes, n.a, ops);
        // The jump's target is known only after the right side is written, so it is filled in
        // last, by index because ops may move. "r0 && r1" gives 0: r0, 1: OP_AND_THEN, 2: r1, 3:
        // OP_BOOL, and the jump gets 4, the operation after OP_BOOL.
        const std::size_t jump = ops.size();
        ops.push_back({n.code, 0, n.column, 0});
        emit(nodes, n.b, ops);
        ops.push_back({OP_BOOL, 0, n.column, 0});
        ops[jump].value = static_cast<int64_t>(ops.size());
        return;
    }
    if (n.a >= 0) emit(nodes, n.a, ops);
    // Only a constant on the right is merged into its operation: "r0 == 5" takes two operations,
    // "5 == r0" three.
    if (n.b >= 0 && is_constant(nodes[static_cast<std::size_t>(n.b)])) {
        ops.push_back({static_cast<uint8_t>(n.code | RIGHT_CONSTANT), n.arg, n.column,
                       nodes[static_cast<std::size_t>(n.b)].value});
        return;
    }
    if (n.b >= 0) emit(nodes, n.b, ops);
    ops.push_back({n.code, n.arg, n.column, n.value});
}

// The deepest the value stack gets.
int stack_depth(const std::vector<ExprOp>& ops) {
    // One straight walk is enough in spite of the jumps: both ways through && or || arrive at the
    // operation after OP_BOOL with one value. "r0 + r1 * r2" goes 1, 2, 3, 2, 1 and needs 3.
    int depth = 0, deepest = 0;
    for (const ExprOp& op : ops) {
        if (op.code <= OP_FILE) ++depth;
        else if (op.code >= OP_ADD && op.code < OP_END) --depth;  // binary, and a jump's fall-through
        if (depth > deepest) deepest = depth;
    }
    return deepest;
}

// The upper five bits of PS0 give the address of r0, a multiple of 8, and the sum wraps within 256
// bytes: with PS0 at F8h, r15 is at F8h + 0Fh = 107h, thus 07h.
uint8_t working_register(unsigned k) { return INTERNAL_RAM[((reg_file[PS0] & 0xF8u) + k) & 0xFFu]; }

}  // namespace

// Each size is a power of two and must agree with the mask that quiet_byte applies to the same
// space.
uint32_t space_size(Space space) {
    switch (space) {
        case Space::LOGICAL: return 0x10000;
        case Space::PHYSICAL: return 0x200000;
        case Space::VRAM: return 0x4000;
        case Space::REGISTER: return 0x80;
        default: return 0x20000;
    }
}

const char* space_name(Space space) {
    // The order must follow the numeric values of Space; the remainder keeps the index inside the
    // table.
    static const char* const names[] = {"logical", "physical", "vram", "register", "bram"};
    return names[static_cast<unsigned>(space) % 5];
}

// Addresses beyond the space are wrapped by the masks, not refused, so a caller that wants an
// error compares with space_size first, as run_ops does.
uint8_t quiet_byte(Space space, uint32_t a) {
    switch (space) {
        // The logical space is sixteen pages of 4 KB: the top four bits select the page and the
        // low twelve the byte in it, so A123h is byte 123h of page Ah.
        case Space::LOGICAL: return read_pages[(a >> 12) & 0xFu][a & 0x0FFFu];
        case Space::PHYSICAL: return read_physical(a & 0x1FFFFFu);
        case Space::VRAM: return VIDEO_RAM[a & 0x3FFFu];
        case Space::REGISTER: {
            // As an instruction reads it; a port's value is computed by read_reg, which
            // then tests no breakpoint.
            uint8_t v = 0;
            without_breakpoints([&] { v = peek_reg_space(static_cast<uint8_t>(a & 0x7Fu)); });
            return v;
        }
        default: return BRAM[a & 0x1FFFFu];
    }
}

// Three outcomes, ignoring case: true with *out set; false with *why untouched when the name is no
// register; false with a reason in *why when it looks like one but its number is not allowed.
// Callers tell the last two apart by *why, so it must be empty on entry.
bool register_by_name(const std::string& name, RegisterName* out, std::string* why) {
    const std::string l = lower(name);
    if (l.empty()) return false;
    if (l == "pc") {
        *out = {RegisterName::PC, 0};
        return true;
    }
    // Accepts only digits up to the end of the name, and at most three of them. Names like r1x or
    // r1000 are therefore not taken for registers and may still be symbols.
    auto number_after = [&](std::size_t n, int64_t* v) {
        if (l.size() <= n) return false;
        for (std::size_t i = n; i < l.size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>(l[i]))) return false;
        return l.size() - n <= 3 && number_word(l.substr(n), *v);
    };
    int64_t v;
    if (l.compare(0, 2, "rr") == 0 && number_after(2, &v)) {
        // A pair starts at an even register, and rr14 is the last because it covers r14 and r15.
        if (v > 14 || (v & 1)) {
            *why = "no register pair " + name + " (rr0, rr2 .. rr14)";
            return false;
        }
        *out = {RegisterName::PAIR, static_cast<uint8_t>(v)};
        return true;
    }
    if (l[0] == 'r' && number_after(1, &v)) {
        if (v > 15) {
            *why = "no working register " + name + " (r0-r15)";
            return false;
        }
        *out = {RegisterName::WORKING, static_cast<uint8_t>(v)};
        return true;
    }
    // Entries with an empty name are skipped. The search through the names is paid once per parse,
    // since the expression keeps only the index.
    for (unsigned r = 0x10; r < 0x80; ++r) {
        if (register_names[r][0] && lower(register_names[r]) == l) {
            *out = {RegisterName::FILE, static_cast<uint8_t>(r)};
            return true;
        }
    }
    return false;
}

uint32_t register_value(const RegisterName& r) {
    switch (r.kind) {
        case RegisterName::PC: return pc;
        case RegisterName::WORKING: return working_register(r.index);
        // The first register is the high byte: with r2 = 12h and r3 = 34h, rr2 is 1234h.
        case RegisterName::PAIR: return (working_register(r.index) << 8) | working_register(r.index + 1u);
        default: return quiet_byte(Space::REGISTER, r.index);
    }
}

// Each binary operation twice: with its right operand below the top and as a constant.
#define ZX_BINARY(code, expr)            \
    case code: {                         \
        const int64_t x = stack[--sp];   \
        const int64_t y = top;           \
        top = (expr);                    \
        break;                           \
    }                                    \
    case code | RIGHT_CONSTANT: {        \
        const int64_t x = top;           \
        const int64_t y = op->value;     \
        top = (expr);                    \
        break;                           \
    }

namespace {

// The operations from op to OP_END, with the value on top of the stack kept apart (top)
// and the values below it in stack. Built twice: Leaf runs only the operations that call
// nothing (Expression::leaf_ tells which expressions have no other), so that it saves no
// registers and a breakpoint's condition costs little more than its operations; the full
// build runs everything and says what went wrong. Leaf gives no error, only false, and
// the caller asks the full build why.
template <bool Leaf>
ZX_ALWAYS_INLINE bool run_ops(const ExprOp* op, int64_t* value, ExprError* error) {
    // The first push stores the meaningless initial top in stack[0], so a depth of n fills n
    // places here while the newest value stays in top.
    int64_t stack[MAX_STACK + 1];
    int sp = 0;
    int64_t top = 0;
    // Jump targets count from the start of the list.
    const ExprOp* const first = op;
    for (;; ++op) {
        switch (op->code) {
            case OP_END: *value = top; return true;
            case OP_CONST:
                stack[sp++] = top;
                top = op->value;
                break;
            case OP_PC:
                stack[sp++] = top;
                top = pc;
                break;
            case OP_WORKING:
                stack[sp++] = top;
                top = working_register(op->arg);
                break;
            case OP_PAIR:
                stack[sp++] = top;
                top = (working_register(op->arg) << 8) | working_register(op->arg + 1u);
                break;
            case OP_FILE:
                stack[sp++] = top;
                // P0 to P3 are read the way an instruction would read them, which takes a call;
                // the other registers come straight from the array. leaf_operation() must exclude
                // the same range.
                if (!Leaf && op->arg >= P0 && op->arg <= P3) top = quiet_byte(Space::REGISTER, op->arg);
                else top = reg_file[op->arg];
                break;
            case OP_BYTE:
            case OP_WORD: {
                const Space space = static_cast<Space>(op->arg);
                if (Leaf) {  // logical addresses only
                    if (top < 0 || top > 0xFFFF) return false;
                    const uint32_t at = static_cast<uint32_t>(top);
                    const uint8_t hi = read_pages[at >> 12][at & 0x0FFFu];
                    if (op->code == OP_BYTE) {
                        top = hi;
                    } else {
                        // The second byte of a word at FFFFh comes from address 0.
                        const uint32_t next = (at + 1) & 0xFFFFu;
                        top = (hi << 8) | read_pages[next >> 12][next & 0x0FFFu];
                    }
                    break;
                }
                const uint32_t size = space_size(space);
                // The address is still a signed 64-bit value here, so negative and huge ones are
                // caught before the conversion to 32 bits could make them look valid.
                if (top < 0 || top >= size) {
                    if (error) *error = {outside_text(top, space), op->column};
                    return false;
                }
                const uint32_t at = static_cast<uint32_t>(top);
                // The byte at the address is the high one. A word at the last address of a space
                // takes its low byte from address 0 of that space.
                top = op->code == OP_BYTE ? quiet_byte(space, at)
                                          : (quiet_byte(space, at) << 8) | quiet_byte(space, (at + 1) % size);
                break;
            }
            case OP_NEG:
            case OP_NOT:
            case OP_LNOT:
            case OP_BOOL: top = unary(static_cast<Code>(op->code), top); break;
            case OP_AND_THEN:
            case OP_OR_ELSE: {
                const bool left = top != 0;
                if (op->code == OP_AND_THEN ? !left : left) {
                    // The result is already 0 or 1, so the jump also passes over the right side's
                    // OP_BOOL. One is subtracted because the loop's ++op still follows.
                    top = left;
                    op = first + op->value - 1;
                } else {
                    // The left side is dropped before the right side pushes its own value, so only
                    // one of the two is ever held.
                    top = stack[--sp];
                }
                break;
            }
            ZX_BINARY(OP_ADD, wrap(static_cast<uint64_t>(x) + static_cast<uint64_t>(y)))
            ZX_BINARY(OP_SUB, wrap(static_cast<uint64_t>(x) - static_cast<uint64_t>(y)))
            ZX_BINARY(OP_AND, x & y)
            ZX_BINARY(OP_OR, x | y)
            ZX_BINARY(OP_XOR, x ^ y)
            ZX_BINARY(OP_EQ, x == y)
            ZX_BINARY(OP_NE, x != y)
            ZX_BINARY(OP_LT, x < y)
            ZX_BINARY(OP_LE, x <= y)
            ZX_BINARY(OP_GT, x > y)
            ZX_BINARY(OP_GE, x >= y)
            default: {
                // The rest (products, quotients, shifts) through the one place that knows them.
                const bool constant = op->code & RIGHT_CONSTANT;
                // x and y are copies, so binary() can write its result straight into top. A
                // constant right side means the left one is in top and nothing is popped.
                const int64_t y = constant ? op->value : top;
                const int64_t x = constant ? top : stack[--sp];
                if (!binary(static_cast<Code>(op->code & ~RIGHT_CONSTANT), x, y, &top)) {
                    if (!Leaf && error) *error = {"division by zero", op->column};
                    return false;
                }
                break;
            }
        }
    }
}

// Whether the leaf build can run op: nothing that reads through a call.
bool leaf_operation(const ExprOp& op) {
    // Has to refuse whatever the leaf build would read wrongly: it takes P0-P3 from the plain
    // array and treats every address as logical without looking at the space.
    if (op.code == OP_FILE) return op.arg < P0 || op.arg > P3;
    if (op.code == OP_BYTE || op.code == OP_WORD) return static_cast<Space>(op.arg) == Space::LOGICAL;
    return true;
}

}  // namespace

#undef ZX_BINARY

// Without a space to fill in, a prefix is accepted only inside brackets.
bool Expression::parse(const std::string& line, std::size_t begin, std::size_t end, ExprError* error) {
    return parse_text(line, begin, end, nullptr, error);
}

// *space becomes logical when there is no prefix. Unlike an address in brackets, the resulting
// value is not compared with the size of the space.
bool Expression::parse_address(const std::string& line, std::size_t begin, std::size_t end, Space* space,
                               ExprError* error) {
    return parse_text(line, begin, end, space, error);
}

bool Expression::parse_text(const std::string& line, std::size_t begin, std::size_t end, Space* space,
                            ExprError* error) {
    // Both ends are clamped to the line, so an end beyond it means "to the end of the line", and
    // an empty range is reported as a missing expression.
    end = end < line.size() ? end : line.size();
    begin = begin < end ? begin : end;
    std::vector<Token> tokens;
    if (!tokenize(line, begin, end, &tokens, error)) return false;
    std::vector<Node> nodes;
    Parser parser(tokens, nodes);
    int root = parser.whole(space);
    if (root < 0) {
        *error = parser.error();
        return false;
    }
    std::vector<ExprOp> ops;
    emit(nodes, root, ops);
    ops.push_back({OP_END, 0, 0, 0});
    // The nesting limit alone does not bound the stack, because one parenthesis can leave several
    // left operands waiting: "r0 + r1 * (" already holds two.
    if (stack_depth(ops) > MAX_STACK) {
        *error = {"expression nested too deeply", tokens.front().column};
        return false;
    }
    // The members are changed only from here on, after every check, so a failed parse leaves the
    // previous expression usable.
    leaf_ = true;
    for (const ExprOp& op : ops) leaf_ = leaf_ && leaf_operation(op);
    ops_ = std::move(ops);
    text_ = line.substr(begin, end - begin);
    while (!text_.empty() && (text_.back() == ' ' || text_.back() == '\t')) text_.pop_back();
    while (!text_.empty() && (text_.front() == ' ' || text_.front() == '\t')) text_.erase(0, 1);
    return true;
}


bool Expression::evaluate(int64_t* value, ExprError* error) const {
    // An expression that was never parsed successfully evaluates to 0 without an error.
    if (ops_.empty()) {
        *value = 0;
        return true;
    }
    // If the leaf build gives up, the full build starts again from the first operation to find the
    // message. The operations only read, so repeating them changes no result; on failure *value is
    // left as it was.
    if (leaf_ && run_ops<true>(ops_.data(), value, nullptr)) return true;
    return run_ops<false>(ops_.data(), value, error);
}

// Gives 1 or 0, or -1 when the expression cannot be evaluated. The leaf build is tried directly
// first, to keep the common case short; evaluate() covers the empty list and the failures.
int Expression::truth() const {
    int64_t v = 0;
    if (leaf_ && !ops_.empty()) {
        if (run_ops<true>(ops_.data(), &v, nullptr)) return v != 0;
    }
    return evaluate(&v, nullptr) ? v != 0 : -1;
}

// Evaluates the condition once more, this time for the message, which stays empty if the
// evaluation now succeeds. The value is ignored and the result is true in either case.
bool break_condition_failed(BreakCondition& condition) {
    int64_t v;
    ExprError error;
    condition.expression.evaluate(&v, &error);
    condition.error = error.message;
    return true;
}

// The condition must come from new; null is allowed, as delete ignores it.
void free_break_condition(BreakCondition* condition) { delete condition; }
