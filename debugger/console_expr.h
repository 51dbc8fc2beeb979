// The console's expressions: the assembler's numbers and operators, comparisons and
// logic, register names, symbols, and bytes and words of the machine's address spaces.
// An expression is parsed once into a short program of operations and then evaluated as
// often as needed (a breakpoint's condition at every hit) without touching the machine:
// no read has a side effect and none fires a breakpoint.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "debugger/breakpoints.h"

// The address spaces, by the prefix a command file writes before an address.
enum class Space : uint8_t { LOGICAL, PHYSICAL, VRAM, REGISTER, BRAM };
// 10000h, 200000h, 4000h, 80h, 20000h bytes.
uint32_t space_size(Space space);
// "logical", "physical", "vram", "register", "bram".
const char* space_name(Space space);
// The byte at a of a space as a program would see it there, without any side effect
// (a register read does not clear the UART flags and fires no breakpoint); a < size.
uint8_t quiet_byte(Space space, uint32_t a);

// What went wrong, and where: column counts from 1 in the line the text came from.
struct ExprError {
    std::string message;
    int column = 0;
};

// A register as the console names it: r0-r15 of the current bank, rr0-rr14, pc, or a
// register-file name (IE0, PS1, MMU1, ...; R00-R15 are the working registers).
struct RegisterName {
    enum Kind : uint8_t { WORKING, PAIR, FILE, PC } kind;
    uint8_t index;  // working register, pair's first register, register-file address
};
// Case does not matter. False for a word that names no register; a word that looks like
// a register but is none ("rr3", "r16") gives the reason in why.
bool register_by_name(const std::string& name, RegisterName* out, std::string* why);
// The register's value as a program reads it, without side effects.
uint32_t register_value(const RegisterName& r);

struct ExprOp {
    uint8_t code;
    uint8_t arg;     // register, space, jump distance's owner
    int32_t column;  // where a run-time error points
    int64_t value;   // constant, or the jump's target
};

class Expression {
public:
    // Parses text[begin, end) of line as one expression (no prefix). False with the error.
    bool parse(const std::string& line, std::size_t begin, std::size_t end, ExprError* error);
    // The same for an address: an optional prefix "p:", "v:", "r:" or "b:" (any case), then
    // the expression. After "p:" a symbol stands for its physical address.
    bool parse_address(const std::string& line, std::size_t begin, std::size_t end, Space* space, ExprError* error);
    // The value now. False, with the error (where error is given), for a division by zero
    // or a byte outside its space that only the machine's state could tell.
    bool evaluate(int64_t* value, ExprError* error) const;
    // The value as a truth now: 1 (not 0), 0, or -1 when it cannot be told (evaluate says
    // why). What a breakpoint's condition asks at every hit.
    int truth() const;
    // Whether the value is known without the machine (only numbers and symbols).
    bool constant() const { return ops_.size() == 2 && ops_[0].code == 0; }
    // The text the expression was parsed from.
    const std::string& text() const { return text_; }

private:
    bool parse_text(const std::string& line, std::size_t begin, std::size_t end, Space* space, ExprError* error);

    std::vector<ExprOp> ops_;
    bool leaf_ = false;  // every operation reads without a call (see run_ops)
    std::string text_;
};

// A breakpoint's condition: the expression and, after a hit whose evaluation failed (the
// condition then counts as true, so that the machine stops), what failed.
struct BreakCondition {
    Expression expression;
    std::string error;
};

// A condition that cannot be told stops the machine, which then says why: the error is
// kept and the condition counts as true.
bool break_condition_failed(BreakCondition& condition);
// Tested in the breakpoint tests, where it is in line: a false condition costs its
// evaluation and no more.
inline bool break_condition_holds(BreakCondition& condition) {
    const int truth = condition.expression.truth();
    return truth >= 0 ? truth != 0 : break_condition_failed(condition);
}
