// The passes: every pass walks the sources from the top, statement by statement, placing
// bytes and defining symbols, until the symbols' values settle; then the image is laid out.
#include "asm/assembler.h"

#include <algorithm>
#include <cstdio>

#include "asm/assembler_impl.h"
#include "core/file_io.h"

namespace zentrix_asm {

namespace {

constexpr unsigned MAX_PASSES = 12;
constexpr std::size_t MAX_ERRORS = 2000;  // a file of nothing but faults still ends quickly
// Work a pass may do: source lines visited (INCLUDEs that include themselves twice would
// otherwise double the work at every level) and bytes placed (overlapping ORGs could
// otherwise place the 2 MB space many times over).
constexpr unsigned MAX_LINES = 1000000;
constexpr std::size_t MAX_BYTES = 4 * PHYSICAL_SIZE;

}  // namespace

// Passes until the symbols settle (or MAX_PASSES have run, or a pass did more work than it
// may), then the result: the errors, or the image, the symbols and the listing.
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
        const bool done = settled(p);
        if (done || overflow_ || p == MAX_PASSES) {
            if (!done && !overflow_) error(*top, 1, 1, "the addresses do not settle (labels that move with their own code)");
            break;
        }
    }
    check_overlaps();
    result_.lines = lines_;
    result_.errors = errors_;
    if (!errors_.empty()) return false;
    lay_out_image();
    collect_symbols();
    result_.listing = listing_;
    return true;
}

// Whether pass p gave every symbol the value of the pass before; the first pass is final
// when it looked no symbol up before its definition.
bool Assembler::settled(unsigned p) const {
    if (p == 1) return !forward_;
    if (previous_.size() != symbols_.size()) return false;
    for (const auto& [name, sym] : symbols_) {
        auto it = previous_.find(name);
        if (it == previous_.end() || it->second.value != sym.value || it->second.physical != sym.physical) return false;
    }
    return true;
}

// One pass from the top of the main source, every address and table laid anew; the symbols
// of the pass before stay in previous_ for the forward references.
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

// The statements of one file in order, up to an END; an IF still open at its end is an error.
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

// One statement: its label's definition, then its directive or instruction.
void Assembler::statement(SourceFile& f, Statement& s, unsigned depth) {
    // Conditional assembly first: IF/ELSE/ENDIF are seen even in skipped parts.
    if (s.op == Op::Cmd && (s.word == "IF" || s.word == "ELSE" || s.word == "ENDIF")) return conditional(f, s);
    if (!active()) return;
    if (!s.error.empty()) {
        error(f, s.line, s.error_column, s.error);
        list_without_bytes(f, s);
        return;
    }
    if (s.op == Op::Equ) {
        int64_t v;
        bool known;
        if (raw_value(f, s, s.raw[0], v, known)) define(f, s, s.label, v, -1, false);
        list_without_bytes(f, s);
        return;
    }
    if (!s.label.empty()) {
        if (s.label[0] != '.') global_ = s.label;
        define(f, s, s.label, logical_, static_cast<int32_t>(physical_), true);
    }
    if (s.op == Op::None) return list_without_bytes(f, s);
    if (is_directive(s.word)) return directive(f, s, depth);
    instruction(f, s);
}

// Moves both addresses on by n; an address past the end of its space is an error.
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

// Places bytes at the current address (and lists them), then moves past them; bytes that
// would reach past the 2 MB space are not placed, and advance() reports them.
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

// An error as "FILE:LINE:COLUMN: message"; after MAX_ERRORS of them, one line that says so.
void Assembler::error(const SourceFile& f, int line, int column, const std::string& message) {
    if (errors_.size() >= MAX_ERRORS) return;
    errors_.push_back(f.path + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message);
    if (errors_.size() == MAX_ERRORS) errors_.push_back(f.path + ":" + std::to_string(line) + ":" +
                                                        std::to_string(column) + ": too many errors, the rest not shown");
}

// Bytes placed twice at a physical address are an error, at the later placement. Sorts the
// chunks by physical address.
void Assembler::check_overlaps() {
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
}

// The image: from the first physical address placed to the last, FFh in the gaps.
void Assembler::lay_out_image() {
    uint32_t start = PHYSICAL_SIZE, end = 0;
    for (const Chunk& c : chunks_) {
        if (c.size == 0) continue;
        start = std::min(start, c.physical);
        end = std::max(end, c.physical + static_cast<uint32_t>(c.size));
    }
    if (end == 0) return;  // no bytes placed
    result_.start = start;
    result_.image.assign(end - start, 0xFF);
    for (const Chunk& c : chunks_)
        std::copy(bytes_.begin() + static_cast<long>(c.offset), bytes_.begin() + static_cast<long>(c.offset + c.size),
                  result_.image.begin() + static_cast<long>(c.physical - start));
}

// The symbols in the order of their definition.
void Assembler::collect_symbols() {
    std::vector<std::pair<std::size_t, AsmSymbol>> ordered;
    for (const auto& [name, sym] : symbols_) ordered.push_back({sym.order, {name, sym.value, sym.physical, sym.label}});
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& o : ordered) result_.symbols.push_back(o.second);
}

}  // namespace zentrix_asm

namespace {
std::string failed_path, failure;  // the last read of asm_read_file that failed, and why
}  // namespace

bool asm_read_file(const std::string& path, std::string& contents) {
    if (read_input_file(path.c_str(), ASM_FILE_LIMIT, contents) == ReadResult::OK) return true;
    failed_path = path;
    failure = file_error();
    return false;
}

std::string asm_read_failure(const std::string& path) {
    return path == failed_path && !failure.empty() ? " (" + failure + ")" : "";
}

bool assemble(const std::string& path, AsmResult& result, const AsmReader& reader,
              const std::vector<std::string>& include_dirs) {
    result = AsmResult{};
    zentrix_asm::Assembler a(reader, result, include_dirs);
    return a.run(path);
}
