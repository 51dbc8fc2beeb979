// Instructions: the instruction set by mnemonic, the choice of the encoding whose operand
// slots the operands fill best, and its bytes.
#include <cctype>

#include "asm/assembler_impl.h"
#include "cpu/instruction_forms.h"
#include "cpu/operands.h"

namespace zentrix_asm {

// The slots of each form, in text order; how well the operands fill them decides among
// the encodings of a mnemonic.
enum Slot : uint8_t { S_r, S_rr, S_R, S_RR, S_M8, S_M16, S_IMM, S_BIT, S_TARGET, S_CC, S_PORT, S_BF, S_PS0,
                      S_BITMEM, S_JUMP, S_IND8 };

namespace {

// A mnemonic of the opcode table in upper case, without the blank before its operands.
std::string trimmed_upper(const char* s) {
    std::string t;
    for (; *s && *s != ' '; ++s) t += static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
    return t;
}

// A register pair's field: its place in pair_table (0FFh for none).
uint8_t pair_field(unsigned first_register) {
    for (uint8_t f = 0; f < 8; ++f)
        if (pair_table[f] == first_register) return f;
    return 0xFF;
}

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

}  // namespace

// Every encoding of each mnemonic, in opcode order.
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

std::vector<uint8_t> illegal_form_bytes(uint8_t opcode, std::string& prefix) {
    const OpcodeInfo& info = instruction_forms[opcode];
    prefix.clear();
    switch (info.form) {
        case F_ILLEGAL: return {opcode};
        case F_ILLEGAL3: return {opcode, 0x00, 0x00};
        // Byte 1 with bits 7-6 not 00.
        case F_ALU_REGS:
        case F_IND_LOW:
        case F_IND_HIGH: return {opcode, 0x40};
        case F_BB_MEM: return {opcode, 0x40, 0x00, 0x00};
        // These two show their mnemonic before the illegal form.
        case F_PAIRS: prefix = trimmed_upper(info.mnemonic); return {opcode, 0x40};
        case F_BIT_MEM: prefix = trimmed_upper(info.mnemonic); return {opcode, 0x40, 0x00};
        // Mode 00 with bits 5-3 not 000 (two bytes; mode 01 with bits 2-0 set has four).
        case F_JUMP: return {opcode, 0x08};
        // Bits 5-3 set: BMOV also with mode 10 or 11, the bit-flag operations with any.
        case F_BMOV:
        case F_BFLAG: return {opcode, 0x08, 0x00};
        default: return {};
    }
}

bool is_illegal_prefix(const std::string& word) {
    static const std::vector<std::string> prefixes = [] {
        std::vector<std::string> p;
        for (unsigned op = 0; op < 256; ++op) {
            std::string prefix;
            if (!illegal_form_bytes(static_cast<uint8_t>(op), prefix).empty() && !prefix.empty()) p.push_back(prefix);
        }
        return p;
    }();
    for (const std::string& p : prefixes)
        if (p == word) return true;
    return false;
}

// -1 when the operands do not fit the candidate, else the number of operands taken by
// conversion (rN as R, rrN as RR, ...).
int Assembler::match(const SourceFile& f, Statement& s, const Candidate& c) {
    std::vector<Slot> slots = slots_of(c);
    const auto& ops = s.operands;
    // JMP target, BR target: the condition T (always) left out, counted as a conversion.
    bool jump_shorthand = (c.form == F_JMP_CC || c.form == F_BR_CC) && ops.size() == 1;
    if (jump_shorthand) slots.erase(slots.begin());
    if (slots.size() != ops.size()) return -1;
    int conversions = jump_shorthand ? 1 : 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const int converted = fit(f, s, slots[i], ops[i]);
        if (converted < 0) return -1;
        conversions += converted;
    }
    return conversions;
}

// How an operand fills a slot: -1 not at all, 0 as it is, 1 by conversion. A bare address
// in an 8-bit mode is the short direct form FFnnh, taken only for addresses FF00h-FFFFh.
int Assembler::fit(const SourceFile& f, Statement& s, Slot slot, const Operand& o) {
    switch (slot) {
        case S_r: if (o.kind != K_REG || o.reg > 7) return -1; break;
        case S_rr: if (o.kind != K_PAIR) return -1; break;
        // A bare value where only a register-space operand fits names its address
        // (INC counter), as the disassembly shows R operands that have a symbol.
        case S_R:
            if (o.kind == K_RSP) break;
            if (o.kind == K_REG || o.kind == K_EXPR) return 1;
            return -1;
        case S_RR:
            if (o.kind == K_RRSP) break;
            if (o.kind == K_PAIR || o.kind == K_RSP || o.kind == K_EXPR) return 1;
            return -1;
        case S_IND8: if (o.kind != K_IND8) return -1; break;
        case S_M8:
            if (o.kind == K_IND8 || o.kind == K_POST8 || o.kind == K_PRE8 || o.kind == K_IDX8) break;
            if (o.kind != K_EXPR || s.force_long) return -1;
            // An address once seen outside the short page keeps the statement to the long
            // forms, in the later passes too.
            if (outside_short_page(f, o)) {
                s.force_long = true;
                return -1;
            }
            break;
        case S_BITMEM:
            if (o.kind == K_IDX8) break;
            if (o.kind != K_EXPR || outside_short_page(f, o)) return -1;  // then R, #b
            break;
        case S_M16:
            if (o.kind == K_IND16 || o.kind == K_POST16 || o.kind == K_PRE16 || o.kind == K_IDX16 || o.kind == K_EXPR)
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
    return 0;
}

// A bare address whose value is known in this pass and lies outside FF00h-FFFFh, the page
// of the short direct forms.
bool Assembler::outside_short_page(const SourceFile& f, const Operand& o) {
    EvalResult r = eval(f, o.expr);
    return r.ok && (r.value < 0xFF00 || r.value > 0xFFFF);
}

// The candidate that the operands fit with the fewest conversions, the first of those that
// tie; its bytes, or none (the error reported) when no candidate fits.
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

// The bytes of one instruction in its chosen form: the operands' values, checked against
// their ranges, in the fields of the opcode and in the bytes after it.
class Assembler::Encoder {
public:
    Encoder(Assembler& a, const SourceFile& f, const Statement& s, std::vector<uint8_t>& out)
        : a_(a), f_(f), s_(s), out_(out) {}

    // False when an operand has no value or one out of its range (the error reported).
    bool encode(const Candidate& c) {
        const auto& ops = s_.operands;
        const uint8_t op = c.opcode;
        const bool shorthand = (c.form == F_JMP_CC || c.form == F_BR_CC) && ops.size() == 1;
        out_.push_back(op);
        // One case per form, so that the compiler names any form left out.
        switch (c.form) {
            case F_NONE: break;
            case F_R:
            case F_RR: out_.push_back(reg(ops[0])); break;
            case F_ALU_REGS: out_.push_back(static_cast<uint8_t>((ops[0].reg << 3) | ops[1].reg)); break;
            case F_IND_LOW:
            case F_IND_HIGH: out_.push_back(static_cast<uint8_t>((ops[0].reg << 3) | c.sub)); break;
            case F_BIT_MEM: bit_memory(ops[0], ops[1]); break;
            case F_R_M8: mode8(ops[1], static_cast<unsigned>(ops[0].reg)); break;
            case F_M8_R: mode8(ops[0], static_cast<unsigned>(ops[1].reg)); break;
            case F_BB_MEM: bit_memory(ops[0], ops[1]); out_.push_back(relative(ops[2], 4)); break;
            case F_IMM8:
            case F_PS0: out_.push_back(byte(ops.back())); break;
            case F_R_IMM8: out_.push_back(reg(ops[0])); out_.push_back(byte(ops[1])); break;
            case F_R_M16:
            case F_RR_M16: mode16(ops[1], field(ops[0])); break;
            case F_M16_R:
            case F_M16_RR: mode16(ops[0], field(ops[1])); break;
            case F_PAIRS: out_.push_back(static_cast<uint8_t>((field(ops[0]) << 3) | field(ops[1]))); break;
            case F_JUMP: jump(ops[0]); break;
            case F_R2_R1:
            case F_RR2_RR1: out_.push_back(reg(ops[1])); out_.push_back(reg(ops[0])); break;
            case F_ADDR16: word(ops[0]); break;
            case F_RR_IMM16: out_.push_back(reg(ops[0])); word(ops[1]); break;
            case F_RR2_R1: out_.push_back(reg(ops[1])); out_.push_back(reg(ops[0])); break;
            case F_RR2_IMM8:
            case F_R2_IMM8: out_.push_back(byte(ops[1])); out_.push_back(reg(ops[0])); break;
            case F_BMOV: bit_move(c); break;
            case F_BFLAG: bit_flag(c); break;
            case F_MOVM_R: out_.push_back(reg(ops[0])); out_.push_back(byte(ops[1])); out_.push_back(reg(ops[2])); break;
            case F_MOVM_IMM: out_.push_back(reg(ops[0])); out_.push_back(byte(ops[1])); out_.push_back(byte(ops[2])); break;
            case F_DBNZ: out_[0] = static_cast<uint8_t>(op | ops[0].reg); out_.push_back(relative(ops[1], 2)); break;
            case F_PAIR_IMM16: out_[0] = static_cast<uint8_t>(op | field(ops[0])); word(ops[1]); break;
            case F_BB_REG:
                out_[0] = static_cast<uint8_t>(op | bit(ops[1]));
                out_.push_back(reg(ops[0]));
                out_.push_back(relative(ops[2], 3));
                break;
            case F_JMP_CC:
                out_[0] = static_cast<uint8_t>(0x90 | (shorthand ? 8 : ops[0].cond));
                word(ops.back());
                break;
            case F_BIT_REG: out_[0] = static_cast<uint8_t>(op | bit(ops[1])); out_.push_back(reg(ops[0])); break;
            case F_LOW_R: out_[0] = static_cast<uint8_t>(op | ops[0].reg); out_.push_back(reg(ops[1])); break;
            case F_R_LOW: out_[0] = static_cast<uint8_t>(op | ops[1].reg); out_.push_back(reg(ops[0])); break;
            case F_LOW_IMM8: out_[0] = static_cast<uint8_t>(op | ops[0].reg); out_.push_back(byte(ops[1])); break;
            case F_PORT_IMM8: out_[0] = static_cast<uint8_t>(0xC8 | (ops[0].reg - 0x10)); out_.push_back(byte(ops[1])); break;
            case F_BR_CC:
                out_[0] = static_cast<uint8_t>(0xD0 | (shorthand ? 8 : ops[0].cond));
                out_.push_back(relative(ops.back(), 2));
                break;
            case F_CALS: cals(ops[0]); break;
            case F_ILLEGAL3: mode8(ops[0], 0); out_.push_back(byte(ops[1])); break;
            case F_ILLEGAL: break;
        }
        return ok_;
    }

private:
    Assembler& a_;
    const SourceFile& f_;
    const Statement& s_;
    std::vector<uint8_t>& out_;
    bool ok_ = true;

    void fail(const Operand& o, const std::string& why) {
        a_.error(f_, s_.line, o.column, why);
        ok_ = false;
    }

    // The value of an operand's expression (or its fixed value), checked against a range.
    int64_t number(const Operand& o, int64_t lo, int64_t hi, const char* what) {
        if (o.expr < 0) return o.reg;
        int64_t v;
        bool known;
        if (!a_.value(f_, s_, o.expr, v, known)) {
            ok_ = false;
            return 0;
        }
        if (v < lo || v > hi) {
            fail(o, std::string(what) + " out of range");
            return 0;
        }
        return v;
    }
    uint8_t byte(const Operand& o) { return static_cast<uint8_t>(number(o, -0x80, 0xFF, "byte value")); }
    // A word's two bytes, high byte first.
    void word(const Operand& o) {
        int64_t v = number(o, -0x8000, 0xFFFF, "word value");
        out_.push_back(static_cast<uint8_t>(v >> 8));
        out_.push_back(static_cast<uint8_t>(v));
    }
    uint8_t reg(const Operand& o) { return static_cast<uint8_t>(number(o, 0, 0xFF, "register address")); }
    uint8_t bit(const Operand& o) { return static_cast<uint8_t>(number(o, 0, 7, "bit number")); }
    int64_t address(const Operand& o) { return number(o, 0, 0xFFFF, "address"); }
    // The displacement to a branch target from the end of the instruction (length bytes).
    uint8_t relative(const Operand& o, unsigned length) {
        int64_t t = address(o);
        if (!ok_) return 0;
        int64_t d = t - ((a_.logical_ + length) & 0xFFFF);
        if (d > 0x7FFF) d -= 0x10000;
        if (d < -0x8000) d += 0x10000;
        if (d < -128 || d > 127) {
            fail(o, "branch target out of range (" + std::to_string(d) + " bytes)");
            return 0;
        }
        return static_cast<uint8_t>(d);
    }
    // A register's field: a pair's is its place in the pair table.
    static uint8_t field(const Operand& o) {
        return static_cast<uint8_t>(o.kind == K_PAIR || o.kind == K_IND16 || o.kind == K_POST16 ||
                                            o.kind == K_PRE16 || o.kind == K_IDX16
                                        ? pair_field(static_cast<unsigned>(o.reg))
                                        : o.reg);
    }
    // Mode byte and extra bytes of an 8-bit-pointer operand, with register field rf.
    void mode8(const Operand& o, unsigned rf) {
        const uint8_t r3 = static_cast<uint8_t>((rf & 7) << 3);
        switch (o.kind) {
            case K_IND8: out_.push_back(static_cast<uint8_t>(0x00 | r3 | o.reg)); break;
            case K_POST8: out_.push_back(static_cast<uint8_t>(0x40 | r3 | o.reg)); break;
            case K_PRE8: out_.push_back(static_cast<uint8_t>(0xC0 | r3 | o.reg)); break;
            case K_IDX8: out_.push_back(static_cast<uint8_t>(0x80 | r3 | o.reg)); out_.push_back(byte(o)); break;
            default: {
                int64_t a = number(o, 0xFF00, 0xFFFF, "short direct address (FF00h-FFFFh)");
                out_.push_back(static_cast<uint8_t>(0x80 | r3));
                out_.push_back(static_cast<uint8_t>(a));
            }
        }
    }
    // Mode byte and extra bytes of a 16-bit-pointer operand, with register field rf.
    void mode16(const Operand& o, unsigned rf) {
        const uint8_t r3 = static_cast<uint8_t>((rf & 7) << 3);
        const uint8_t p = field(o);
        switch (o.kind) {
            case K_IND16: out_.push_back(static_cast<uint8_t>(0x00 | r3 | p)); break;
            case K_POST16: out_.push_back(static_cast<uint8_t>(0x40 | r3 | p)); break;
            case K_PRE16: out_.push_back(static_cast<uint8_t>(0xC0 | r3 | p)); break;
            case K_IDX16: out_.push_back(static_cast<uint8_t>(0x80 | r3 | p)); word(o); break;
            default: out_.push_back(static_cast<uint8_t>(0x80 | r3)); word(o); break;
        }
    }
    // n(rX) or FFnnh of the bit instructions on memory: byte 1 = 00 XXX bbb, byte 2 = n.
    void bit_memory(const Operand& m, const Operand& b) {
        if (m.kind == K_IDX8) {
            out_.push_back(static_cast<uint8_t>((m.reg << 3) | bit(b)));
            out_.push_back(byte(m));
        } else {
            int64_t a = number(m, 0xFF00, 0xFFFF, "short direct address (FF00h-FFFFh)");
            out_.push_back(bit(b));
            out_.push_back(static_cast<uint8_t>(a));
        }
    }
    // JP / CALL @rr, @nnnn, @nnnn(rX).
    void jump(const Operand& o) {
        if (o.kind == K_IND16) {
            out_.push_back(field(o));
        } else {
            out_.push_back(static_cast<uint8_t>(0x40 | (o.kind == K_JIDX ? o.reg << 3 : 0)));
            word(o);
        }
    }
    // BMOV R, #b, BF (mm 01) or BF, R, #b (mm 00).
    void bit_move(const Candidate& c) {
        const auto& ops = s_.operands;
        if (c.sub) {
            out_.push_back(static_cast<uint8_t>(0x40 | bit(ops[1])));
            out_.push_back(reg(ops[0]));
        } else {
            out_.push_back(bit(ops[2]));
            out_.push_back(reg(ops[1]));
        }
    }
    // BCMP / BAND BF, R, #b and BOR / BXOR R, #b, BF: the operation in bits 7-6.
    void bit_flag(const Candidate& c) {
        const auto& ops = s_.operands;
        if (c.sub >= 2) {
            out_.push_back(static_cast<uint8_t>((c.sub << 6) | bit(ops[1])));
            out_.push_back(reg(ops[0]));
        } else {
            out_.push_back(static_cast<uint8_t>((c.sub << 6) | bit(ops[2])));
            out_.push_back(reg(ops[1]));
        }
    }
    // CALS target (1000h-1FFFh): bits 11-8 in the opcode, bits 7-0 in byte 1.
    void cals(const Operand& o) {
        int64_t t = number(o, 0x1000, 0x1FFF, "CALS target (1000h-1FFFh)");
        out_[0] = static_cast<uint8_t>(0xE0 | ((t >> 8) & 0x0F));
        out_.push_back(static_cast<uint8_t>(t));
    }
};

bool Assembler::encode(const SourceFile& f, Statement& s, const Candidate& c, std::vector<uint8_t>& out) {
    return Encoder(*this, f, s, out).encode(c);
}

}  // namespace zentrix_asm
