// The assembler's internals, shared by its stage files: parse.cpp (sources into
// statements), expressions.cpp (symbols and values), encode.cpp (instructions),
// directives.cpp, macros.cpp (MACRO and REPT), output.cpp (listing and output texts) and
// assembler.cpp (the passes). Callers use asm/assembler.h.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "asm/asm_source.h"
#include "asm/assembler.h"
#include "cpu/instruction_forms.h"

namespace zentrix_asm {

constexpr uint32_t PHYSICAL_SIZE = 0x200000;  // the physical ROM space the bytes are placed in
constexpr std::size_t SYMBOL_NAME_CHARS = 16;  // the symbol file keeps this much of a name
constexpr unsigned MAX_NESTING = 16;           // INCLUDEs, macro uses and REPTs inside one another

// ---- The instruction set, indexed by mnemonic, built once from instruction_forms ----

// One encoding of a mnemonic.
struct Candidate {
    uint8_t opcode;
    Form form;
    uint8_t sub;  // operation of 1Ah/1Bh, bits 7-6 of 4Fh; 1 for the 5Ah/5Bh forms
};

const std::unordered_map<std::string, std::vector<Candidate>>& mnemonic_table();  // encode.cpp

// The bytes of opcode's illegal form as the disassembly shows it ("ILLEGAL(3Ch)"): the
// opcode, then the lowest operand bytes that make the form illegal, as many as the
// disassembly counts; prefix gets the mnemonic the disassembly writes before it ("MOVW"),
// if any. Empty when the opcode has no illegal form.
std::vector<uint8_t> illegal_form_bytes(uint8_t opcode, std::string& prefix);  // encode.cpp
// The mnemonics the disassembly writes before an illegal form.
bool is_illegal_prefix(const std::string& word);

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

// What a statement is: a mnemonic or directive, name EQU value, or neither (a label alone,
// a comment, nothing).
enum class Op { Cmd, Equ, None };

// A directive operand's expression.
struct RawExpr {
    int node = -2;  // -2 not parsed yet, -1 not an expression (why, column)
    std::string why;
    int column = 0;
};

// One source line as parsed, kept for every pass, and the first fault found in it.
struct Statement {
    int line = 0;
    std::string label;
    int label_column = 0;
    std::string word;  // mnemonic or directive, upper case
    std::string prefix;  // ILLEGAL: the mnemonic written before it (MOVW ILLEGAL(3Ch)), upper case
    int word_column = 0;
    Op op = Op::None;
    std::vector<Operand> operands;
    std::vector<std::vector<Token>> raw;  // operand tokens for directives
    std::vector<RawExpr> raw_expr;        // their expressions, parsed at their first use
    std::string error;
    int error_column = 0;
    bool force_long = false;  // once a direct address proved not to be FFxxh
    bool macro_use = false;   // a word that is no mnemonic or directive: a macro, if one is defined
};

// A source file, read and parsed once: its lines (for the listing), their statements and
// the nodes of their expressions. The body of a macro use or of one repetition of a REPT
// is one too, an expansion: its lines are the body's, parsed again (with the arguments in
// place of the parameters), and kept for the later passes.
struct SourceFile {
    std::string path;
    std::string dir;
    std::vector<std::string> lines;
    std::vector<Statement> statements;
    ExprPool pool;
    int first_line = 1;   // the line number of lines[0] in path
    bool expansion = false;
    std::string context;  // an expansion's errors begin with it: "main.asm:20:9: in beep: "
    std::string origin;   // and a line of it named elsewhere ends with it: " (in beep at main.asm:20)"
    std::string scope;    // an expansion owns its local labels (.name): "beep#3"
    std::vector<std::vector<Token>> tokens;  // an expansion's lines as parsed (a REPT in it reads them)
    const std::string& line_text(int line) const { return lines[static_cast<std::size_t>(line - first_line)]; }
};

// A macro: its name, its parameters and where its body lies (the statements between its
// MACRO and ENDM lines, in a source file).
struct Macro {
    std::string name;
    std::vector<std::string> params;
    const SourceFile* file = nullptr;
    std::size_t first = 0, end = 0;
};

// Words (parse.cpp, directives.cpp).
std::string upper(const std::string& s);
// Register-file names ("LCC", "PS0", "R00" ..): register-space operands; -1 for other names.
int register_index(const std::string& name);
// A register-like word: rN, rrN, RN, RRN, pN with N a number as the debugger writes it;
// error tells when its number is out of range.
bool register_word(const std::string& t, Operand& o, std::string& error);
// ORG, DB, INCLUDE, IF ..: the words that directive() and the conditionals handle.
bool is_directive(const std::string& w);

// ---- The assembler ----

// The bytes one statement placed, at a physical address.
struct Chunk {
    uint32_t physical;
    std::size_t offset, size;  // in the pass's byte store
    const SourceFile* file;
    int line, column;
};

// A symbol of a pass (physical -1 for an EQU), with its place in the order of definition
// and in the source.
struct Symbol {
    int64_t value;
    int32_t physical;
    bool label;
    std::size_t order;
    const SourceFile* file;
    int line, column;
};

// The operand slots of a form (encode.cpp).
enum Slot : uint8_t;

class Assembler {
public:
    Assembler(const AsmReader& reader, AsmResult& result, const std::vector<std::string>& dirs)
        : reader_(reader), result_(result), dirs_(dirs) {}
    bool run(const std::string& path);

private:
    class Encoder;  // the bytes of one instruction (encode.cpp)

    const AsmReader& reader_;
    AsmResult& result_;
    const std::vector<std::string>& dirs_;
    std::map<std::string, std::unique_ptr<SourceFile>> files_;
    std::map<std::string, std::string> binaries_;
    std::unordered_map<std::string, Symbol> previous_, symbols_;
    // Macros: every definition (made once, at its MACRO line's first pass), those defined
    // so far in this pass by upper-case name, and the expansions of every use and REPT.
    std::unordered_map<const Statement*, Macro> definitions_;
    std::unordered_map<std::string, const Macro*> macros_;
    // A statement's expansions, made from one body (a pass may meet another definition of
    // the macro, in an IF whose value changed: its expansions are then made again).
    struct Expansions {
        const Macro* body = nullptr;
        std::vector<std::unique_ptr<SourceFile>> files;
    };
    std::unordered_map<const Statement*, Expansions> expansions_;
    std::size_t expanded_lines_ = 0;  // lines of every expansion made
    unsigned expanding_ = 0;          // macro uses and REPTs being walked, one in another
    std::unordered_map<std::string, std::size_t> expansions_made_;  // by upper-case macro name, REPT

    // Pass state.
    bool emit_listing_ = false;
    bool forward_ = false;  // a symbol was looked up before its definition
    bool ended_ = false;
    int64_t logical_ = 0;
    int64_t physical_ = 0;
    std::string global_;  // the last global label, owner of local ones
    std::vector<std::string> errors_, warnings_;
    std::unordered_set<std::string> error_seen_;  // the same error of every repetition once
    std::vector<uint8_t> bytes_;
    std::vector<Chunk> chunks_;
    std::string listing_;
    std::size_t order_ = 0;
    unsigned lines_ = 0;
    bool overflow_ = false;  // a pass did more work than it may: the assembly stops
    // Since the last ORG: whether BANK or PHYS chose the placement, and whether bytes
    // that a reset does not show at their address were already warned about.
    bool bank_chosen_ = false, mapping_warned_ = false;
    std::string listed_path_;  // the file of the last line listed

    // An open IF: whether its surroundings and its current part are assembled.
    struct Cond {
        bool outer, active, seen_else;
        const SourceFile* file;
        int line, column;
    };
    std::vector<Cond> conds_;
    bool active() const { return conds_.empty() || conds_.back().active; }

    // The passes (assembler.cpp).
    bool settled(unsigned pass) const;
    void check_overlaps();
    void lay_out_image();
    void collect_symbols();
    void pass(SourceFile& top);
    void walk(SourceFile& f, unsigned depth);
    void statement(SourceFile& f, Statement& s, unsigned depth);
    void emit(const SourceFile& f, const Statement& s, const std::vector<uint8_t>& out);
    void advance(const SourceFile& f, const Statement& s, int64_t n);
    void error(const SourceFile& f, int line, int column, const std::string& message);
    void warning(const SourceFile& f, int line, int column, const std::string& message);
    // "main.asm:12" (and the macro use it came from): a line named in another's message.
    static std::string where(const SourceFile& f, int line);
    void check_reset_mapping(const SourceFile& f, const Statement& s, std::size_t n);
    void check_cut_labels();

    // Sources into statements (parse.cpp).
    SourceFile* load(const std::string& path, std::string& why);
    // The path of a file named by INCLUDE or INCBIN: beside the naming file, else in
    // the first include directory that has it.
    std::string find(const SourceFile& f, const std::string& name);
    void parse_file(SourceFile& f, const std::string& text);
    void parse_line(SourceFile& f, Statement& s, const std::vector<Token>& tokens);

    // Symbols and values (expressions.cpp); a local label (.name) belongs to the last global
    // one, or inside an expansion to the expansion.
    std::string full_name(const SourceFile& f, const std::string& name) const {
        if (name.empty() || name[0] != '.') return name;
        return (f.scope.empty() ? global_ : f.scope) + name;
    }
    void define(const SourceFile& f, const Statement& s, const std::string& name, int64_t value, int32_t physical,
                bool label);
    EvalResult eval(const SourceFile& f, int expr);
    bool value(const SourceFile& f, const Statement& s, int expr, int64_t& v, bool& known);
    bool raw_value(SourceFile& f, Statement& s, const std::vector<Token>& t, int64_t& v, bool& known);

    // Instructions (encode.cpp).
    void instruction(SourceFile& f, Statement& s);
    int match(const SourceFile& f, Statement& s, const Candidate& c);
    int fit(const SourceFile& f, Statement& s, Slot slot, const Operand& o);
    bool outside_short_page(const SourceFile& f, const Operand& o);
    bool encode(const SourceFile& f, Statement& s, const Candidate& c, std::vector<uint8_t>& out);

    // Directives (directives.cpp).
    void directive(SourceFile& f, Statement& s, unsigned depth);
    void conditional(SourceFile& f, Statement& s);
    void org_directive(SourceFile& f, Statement& s);
    void end_directive(const SourceFile& f, const Statement& s);
    void data_directive(SourceFile& f, Statement& s);
    void space_directive(SourceFile& f, Statement& s);
    void include_directive(SourceFile& f, Statement& s, unsigned depth);
    void incbin_directive(SourceFile& f, Statement& s);
    void illegal_directive(SourceFile& f, Statement& s);
    bool operand_count(const SourceFile& f, const Statement& s, std::size_t lo, std::size_t hi);
    bool file_name(const SourceFile& f, const Statement& s, const std::vector<Token>& t, std::string& name);

    // Macros and repetitions (macros.cpp).
    std::size_t block(SourceFile& f, std::size_t i, unsigned depth);
    void define_macro(SourceFile& f, std::size_t i, std::size_t end);
    void repeat(SourceFile& f, std::size_t i, std::size_t end, unsigned depth);
    void use_macro(SourceFile& f, Statement& s, unsigned depth);
    // Expansion k of statement s of f (made at its first use): the lines of body, with
    // args in place of the parameters for a macro use (nullptr for a REPT).
    SourceFile* expansion(const SourceFile& f, const Statement& s, std::size_t k, const Macro& body,
                          const std::vector<std::vector<Token>>* args);

    // The listing (output.cpp).
    void list_line(const SourceFile& f, const Statement& s, int64_t logical, int64_t physical, const uint8_t* b,
                   std::size_t n);
    void list_without_bytes(const SourceFile& f, const Statement& s);
    void list_equ(const SourceFile& f, const Statement& s, int64_t value);
    void list_source(const SourceFile& f, const Statement& s);
    void list_prefix(const SourceFile& f, const Statement& s);
    std::string symbol_table() const;
};

}  // namespace zentrix_asm
