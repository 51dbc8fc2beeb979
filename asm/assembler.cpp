// The passes: every pass walks the sources from the top, statement by statement, placing
// bytes and defining symbols, until the symbols' values settle; then the image is laid out.
#include "asm/assembler.h"

#include <algorithm>
#include <cstdio>
#include <queue>
#include <set>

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
    check_cut_labels();
    result_.lines = lines_;
    result_.errors = errors_;
    result_.warnings = warnings_;
    if (!errors_.empty()) return false;
    lay_out_image();
    collect_symbols();
    result_.listing = listing_ + symbol_table();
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
    warnings_.clear();
    error_seen_.clear();
    macros_.clear();
    bank_chosen_ = mapping_warned_ = false;
    listed_path_.clear();
    bytes_.clear();
    chunks_.clear();
    listing_.clear();
    conds_.clear();
    order_ = 0;
    lines_ = 0;
    ended_ = false;
    walk(top, 0);
}

// The statements of one file in order, up to an END; an IF still open at its end is an
// error. A MACRO or REPT line takes its body with it, up to its ENDM or ENDR.
void Assembler::walk(SourceFile& f, unsigned depth) {
    const std::size_t conds_before = conds_.size();
    for (std::size_t i = 0; i < f.statements.size(); ++i) {
        Statement& s = f.statements[i];
        if (ended_) break;
        if (++lines_ > MAX_LINES) {
            // Past the error limit too: this is why the assembly stopped.
            errors_.push_back(f.context + f.path + ":" + std::to_string(s.line) +
                              ":1: more than a million lines to assemble (an INCLUDE that includes itself?)");
            overflow_ = ended_ = true;
            break;
        }
        if (s.op == Op::Cmd && (s.word == "MACRO" || s.word == "REPT")) {
            i = block(f, i, depth);
            continue;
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
        list_equ(f, s, v);
        return;
    }
    if (!s.label.empty()) {
        if (s.label[0] != '.') global_ = s.label;
        define(f, s, s.label, logical_, static_cast<int32_t>(physical_), true);
    }
    if (s.op == Op::None) return list_without_bytes(f, s);
    if (s.macro_use) return use_macro(f, s, depth);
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
    if (!out.empty()) check_reset_mapping(f, s, out.size());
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

// An error as "FILE:LINE:COLUMN: message" (after the macro use it came from); after
// MAX_ERRORS of them, one line that says so. An error met again (in every repetition of a
// REPT) is reported once.
void Assembler::error(const SourceFile& f, int line, int column, const std::string& message) {
    if (errors_.size() >= MAX_ERRORS) return;
    std::string text = f.context + f.path + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
    if (!error_seen_.insert(text).second) return;
    errors_.push_back(std::move(text));
    if (errors_.size() == MAX_ERRORS) errors_.push_back(f.path + ":" + std::to_string(line) + ":" +
                                                        std::to_string(column) + ": too many errors, the rest not shown");
}

// A warning as "FILE:LINE:COLUMN: warning: message"; it does not stop the outputs.
void Assembler::warning(const SourceFile& f, int line, int column, const std::string& message) {
    if (warnings_.size() >= MAX_ERRORS) return;
    warnings_.push_back(f.context + f.path + ":" + std::to_string(line) + ":" + std::to_string(column) +
                        ": warning: " + message);
}

std::string Assembler::where(const SourceFile& f, int line) { return f.path + ":" + std::to_string(line) + f.origin; }

// Bytes placed twice at a physical address are an error at the statement that placed
// them later, naming the earlier one. The chunks are swept in physical order with those
// still open at each start (every one of them overlaps it): a chunk is blamed when an
// open one was placed before it, and an open one placed after it is blamed on it.
void Assembler::check_overlaps() {
    std::sort(chunks_.begin(), chunks_.end(), [](const Chunk& a, const Chunk& b) {
        return a.physical != b.physical ? a.physical < b.physical : a.offset < b.offset;
    });
    // Most images have no overlap at all: one look along the sorted chunks tells.
    uint32_t end = 0;
    bool overlap = false;
    for (const Chunk& c : chunks_) {
        overlap = overlap || c.physical < end;
        end = std::max(end, c.physical + static_cast<uint32_t>(c.size));
    }
    if (!overlap) return;
    std::vector<int> blamed(chunks_.size(), -1);  // the earlier chunk each one is blamed on
    std::set<std::pair<std::size_t, std::size_t>> open, unblamed;  // (offset, chunk) by placement order
    using End = std::pair<uint32_t, std::size_t>;
    std::priority_queue<End, std::vector<End>, std::greater<End>> ends;  // open chunks by their end
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        const Chunk& c = chunks_[i];
        while (!ends.empty() && ends.top().first <= c.physical) {
            const std::size_t k = ends.top().second;
            open.erase({chunks_[k].offset, k});
            unblamed.erase({chunks_[k].offset, k});
            ends.pop();
        }
        if (!open.empty() && open.begin()->first < c.offset) blamed[i] = static_cast<int>(open.begin()->second);
        for (auto it = unblamed.upper_bound({c.offset, chunks_.size()}); it != unblamed.end();) {
            blamed[it->second] = static_cast<int>(i);
            it = unblamed.erase(it);
        }
        open.insert({c.offset, i});
        if (blamed[i] < 0) unblamed.insert({c.offset, i});
        ends.push({c.physical + static_cast<uint32_t>(c.size), i});
    }
    // In the order of placement, as the lines were assembled.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < chunks_.size(); ++i)
        if (blamed[i] >= 0) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return chunks_[a].offset < chunks_[b].offset; });
    for (std::size_t i : order) {
        const Chunk& c = chunks_[i];
        const Chunk& before = chunks_[static_cast<std::size_t>(blamed[i])];
        char text[100];
        std::snprintf(text, sizeof text, "bytes at physical %06Xh overlap bytes placed before at ",
                      std::max(c.physical, before.physical));
        error(*c.file, c.line, c.column, text + where(*before.file, before.line));
    }
}

// Labels that the symbol file's 16 characters make one name: a warning at the label that
// is cut, naming the other.
void Assembler::check_cut_labels() {
    std::vector<std::pair<const std::string*, const Symbol*>> labels;
    for (const auto& [name, sym] : symbols_)
        if (sym.label) labels.push_back({&name, &sym});
    std::sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return a.second->order < b.second->order; });
    std::unordered_map<std::string, std::size_t> first;  // the name as cut, the first label of it
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const std::string& name = *labels[i].first;
        auto [it, fresh] = first.emplace(name.substr(0, SYMBOL_NAME_CHARS), i);
        if (fresh) continue;
        const std::string& other = *labels[it->second].first;
        // The later label when it is the one cut, else the earlier one (the later fills all 16).
        const bool later_cut = name.size() > SYMBOL_NAME_CHARS;
        const Symbol& at = later_cut ? *labels[i].second : *labels[it->second].second;
        const Symbol& by = later_cut ? *labels[it->second].second : *labels[i].second;
        warning(*at.file, at.line, at.column,
                "label '" + (later_cut ? name : other) + "' is cut to '" + name.substr(0, SYMBOL_NAME_CHARS) +
                    "' in the symbol file, the name of '" + (later_cut ? other : name) + "' (" +
                    where(*by.file, by.line) + ") too");
    }
}

// Bytes placed without BANK or PHYS, at a logical address where a reset does not show them
// (every MMU register 0 maps bank 0: logical 1000h-1FFFh is physical 1000h-1FFFh, the
// other windows show physical 0000h-1FFFh): a warning, once from each ORG on.
void Assembler::check_reset_mapping(const SourceFile& f, const Statement& s, std::size_t n) {
    if (bank_chosen_ || mapping_warned_) return;
    const int64_t end = logical_ + static_cast<int64_t>(n);
    int64_t a;
    if (logical_ < 0x1000) a = logical_;
    else if (end > 0x2000) a = std::max<int64_t>(logical_, 0x2000);
    else return;
    mapping_warned_ = true;
    const unsigned at = static_cast<unsigned>(a & 0xFFFF);
    const unsigned physical = static_cast<unsigned>((physical_ + (a - logical_)) & 0x1FFFFF);
    char text[300];
    if (at < 0x1000 || at >= 0xE000) {
        std::snprintf(text, sizeof text,
                      "bytes at %04Xh: that is %s RAM, which the program image does not fill (they go to ROM at "
                      "physical %06Xh); reserve RAM with DS and write it from the program",
                      at, at < 0x1000 ? "internal" : "external", physical);
    } else if (at >= 0xA000) {
        std::snprintf(text, sizeof text, "bytes at %04Xh: A000h-DFFFh shows no memory (they go to physical %06Xh)",
                      at, physical);
    } else {
        const unsigned window = at >> 13;  // MMU1 2000h-3FFFh .. MMU4 8000h-9FFFh
        std::snprintf(text, sizeof text,
                      "bytes at %04Xh go to physical %06Xh, but after a reset %04Xh shows physical %06Xh (every MMU "
                      "register is 0): place them at 1000h-1FFFh, or choose their bank (BANK %u) and set MMU%u to "
                      "%u before using them",
                      at, physical, at, at & 0x1FFFu, physical >> 13, window, physical >> 13);
    }
    warning(f, s.line, s.word_column, text);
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
