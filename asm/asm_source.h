// The assembler's reader: source lines into tokens, tokens into expressions, and the
// evaluation of expressions against the symbols of a pass.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cpu/instruction_forms.h"  // number_word: numbers as the debugger writes them

enum TokenType : uint8_t { T_IDENT, T_NUMBER, T_STRING, T_OP };

struct Token {
    TokenType type;
    std::string text;   // identifier, operator, string contents
    int64_t value = 0;  // numbers and one-character strings
    int column = 0;     // 1-based
};

// One line into tokens; a ";" outside quotes ends it. False, with the reason and the
// column, for a malformed number or string.
bool tokenize(const std::string& line, std::vector<Token>& tokens, std::string& why, int& column);


enum ExprType : uint8_t { E_NUM, E_SYM, E_HERE, E_NEG, E_NOT, E_BIN, E_HIGH, E_LOW, E_BANK, E_PHYS };

struct ExprNode {
    ExprType type = E_NUM;
    char op = 0;  // E_BIN: + - * / % & | ^ < (<<) > (>>)
    int64_t value = 0;
    std::string name;
    int a = -1, b = -1;
    int column = 0;
};
using ExprPool = std::vector<ExprNode>;

// Parses tokens [begin, end) as one expression into pool; returns its node, or -1 with
// the reason and the column.
int parse_expression(ExprPool& pool, const std::vector<Token>& tokens, std::size_t begin, std::size_t end,
                     std::string& why, int& column);

struct EvalResult {
    bool ok;
    int64_t value;
    std::string error;
    int column;
};
// lookup(name, value, physical) gives 1 when the name is known.
using SymbolLookup = std::function<int(const std::string&, int64_t&, int32_t&)>;
EvalResult evaluate(const ExprPool& pool, int node, int64_t here, const SymbolLookup& lookup);
