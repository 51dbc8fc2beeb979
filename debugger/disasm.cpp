/*
 * Turns the bytes at a logical address into a row of text: address, physical address, bytes,
 * instruction, and the present values of its operands. disassemble() fetches four bytes, and
 * Decoder::decode() picks a case by the opcode's form in instruction_forms, whose operand helpers
 * append to two fields side by side, text and values. fill_row() then copies everything into a
 * disasm_line, which format_disasm_row() joins into one string. Values come from the machine as it
 * stands when the row is made, so the same address can give another row later.
 */
#include "debugger/disasm.h"

#include <cstdio>
#include <cstring>

#include "core/registers.h"
#include "cpu/cpu.h"
#include "cpu/operands.h"
#include "debugger/format.h"
#include "cpu/instruction_forms.h"
#include "debugger/symbols.h"

namespace {

// A number or address in display format, to be appended to a field.
struct Num {
    // format_address copies a whole SYMBOL_NAME_SIZE buffer into this, so that size must not
    // exceed 20.
    char s[20];
};
// These return the buffer by value, so several numbers can stand in one << chain without
// overwriting each other.
Num f8(unsigned v) { Num n; format_byte(n.s, v); return n; }
Num f16(unsigned v) { Num n; format_word(n.s, v); return n; }
Num f24(unsigned v) { Num n; format_long(n.s, v); return n; }
Num addr(uint16_t a) { Num n; format_address(n.s, a); return n; }

// A text field that never grows beyond its capacity.
struct Field {
    char s[DISASM_FIELD_SIZE];
    std::size_t n = 0;
    Field() { s[0] = 0; }
    // Text that does not fit is cut without notice; one byte is kept for the terminator, so s is a
    // valid string after each append.
    Field& operator<<(const char* t) {
        while (*t && n + 1 < sizeof s) s[n++] = *t++;
        s[n] = 0;
        return *this;
    }
    Field& operator<<(const Num& v) { return *this << v.s; }
    Field& operator<<(const Field& f) { return *this << f.s; }
    void clear() { n = 0; s[0] = 0; }
};

// ---- Reads, from the places the CPU reads (cpu/operands.h), breakpoint tests included ----
uint8_t code_byte(uint16_t a) { return read_pages[a >> 12][a & 0x0FFF]; }
uint8_t ram_byte(unsigned a) { return short_space_read(static_cast<uint8_t>(a)); }
uint8_t work_reg(unsigned k) { return read_working(k); }
uint16_t pair_value(unsigned field) { return read_pair(field); }
uint16_t memory_word(uint16_t a) { return cpu_read_word(a); }

// An I/O register as a program's read would return it; the two UART registers whose
// reads change the UART state are taken straight from the register file.
uint8_t io_reg(uint8_t r) { return r == UARTR || r == UARTS ? reg_file[r] : read_reg(r); }

// Maps a register operand byte to what it names: below 10h a working register, 10h to 7Fh an I/O
// register, from 80h on a byte of the short space. The mask lets a caller pass reg + 1 for FFh,
// which wraps to 00h.
uint8_t reg_space_byte(unsigned r) {
    r &= 0xFFu;
    if (r < 0x10) return work_reg(r);
    if (r < 0x80) return io_reg(static_cast<uint8_t>(r));
    return ram_byte(r);
}

// The state of one instruction being decoded. b must hold four bytes before decode() runs, because
// operand bytes are read without asking how long the instruction is. The helpers append in call
// order, so the order of calls in decode() is the order of the operands on screen.
struct Decoder {
    uint16_t address;
    uint8_t b[4];
    uint8_t length = 1;
    bool illegal = false;
    // Set only by a legal jump through a register pair; decode() then shows the stack for forms
    // marked X_STACK2_PAIR.
    bool pair_jump = false;
    Field text, values;

    uint16_t word12() const { return static_cast<uint16_t>((b[1] << 8) | b[2]); }
    uint16_t word23() const { return static_cast<uint16_t>((b[2] << 8) | b[3]); }
    // Counts from the end of the instruction, so length must be set first. At 1000h with length 2,
    // a displacement of FEh (-2) gives 1000h, the instruction itself.
    uint16_t relative(uint8_t d) const {
        return static_cast<uint16_t>(address + length + static_cast<int8_t>(d));
    }

    void mnemonic() { text << instruction_forms[b[0]].mnemonic; }
    void comma() { text << ","; }
    // Only values is cleared. F_BIT_MEM and F_PAIRS write their mnemonic before testing the byte,
    // so there it stays in front of ILLEGAL. The flag keeps decode() from adding stack or flag
    // values afterwards.
    void mark_illegal() {
        text << "ILLEGAL(" << f8(b[0]) << ")";
        values.clear();
        illegal = true;
    }

    // ---- Operands ----
    void r(unsigned n) {
        text << "r" << f8(n);
        values << "r" << f8(n) << "=" << f8(work_reg(n)) << " ";
    }
    // The field is an index into pair_table, which gives the number to print; it is not the
    // register number itself.
    void rr(unsigned field) {
        Num p = f8(pair_table[field & 7]);
        text << "rr" << p;
        values << "rr" << p << "=" << f16(pair_value(field)) << " ";
    }
    void R(uint8_t reg) {
        char name[20];
        format_register_operand(name, reg);
        text << name;
        values << name << "=" << f8(reg_space_byte(reg)) << " ";
    }
    // A symbol at the register's address replaces the RR name; unlike R(), this does not look at
    // rf_labels. The high byte is at reg and the low byte at reg + 1: 12h and 34h show as 1234h.
    void RR(uint8_t reg) {
        Field name;
        char s[SYMBOL_NAME_SIZE];
        if (find_symbol(reg, s)) name << s;
        else name << "RR" << f8(reg);
        unsigned hi = reg_space_byte(reg);
        unsigned lo = reg_space_byte(reg + 1u);
        text << name;
        values << name << "=" << f16((hi << 8) | lo) << " ";
    }
    // Port n is the I/O register at 10h + n, and the same number is printed after the p.
    void port(unsigned n) {
        Num p = f8(0x10 + n);
        text << "p" << p;
        values << "p" << p << "=" << f8(io_reg(static_cast<uint8_t>(0x10 + n))) << " ";
    }
    void imm8(unsigned v) { text << "#" << f8(v); }
    void imm16(unsigned v) { text << "#" << f16(v); }
    // Masked here, so that callers can pass the whole opcode or mode byte that holds the bit
    // number in its low three bits.
    void bit(unsigned n) { text << "#" << f8(n & 7); }
    void target(uint16_t a) { text << addr(a); }
    void condition(unsigned cc) { text << condition_names[cc & 15]; }
    void bf() {
        text << "BF";
        values << "BF=" << ((reg_file[PS1] & FLAG_BF) ? "1 " : "0 ");
    }

    // A short-space byte: "[a]=v ".
    void short_at(unsigned a) { values << "[" << f8(a & 0xFF) << "]=" << f8(ram_byte(a)) << " "; }
    // A logical memory byte or word named by an address operand: "[addr]=v ".
    void direct_at(uint16_t a, bool word) {
        Num t = addr(a);
        text << t;
        values << "[" << t << "]=" << (word ? f16(memory_word(a)) : f8(cpu_read(a))) << " ";
    }
    // Leaves text alone, since the caller has written the operand, and shows the address as a
    // number even where a symbol exists.
    void logical_at(uint16_t a, bool word) {
        values << "[" << f16(a) << "]=" << (word ? f16(memory_word(a)) : f8(cpu_read(a))) << " ";
    }

    // The 8-bit-pointer modes of mode byte m; n is the byte after it.
    void mode8(uint8_t m, uint8_t n) {
        unsigned s = m & 7;
        switch (m >> 6) {
            case 0: text << "@r" << f8(s); short_at(work_reg(s)); break;
            case 1: text << "(r" << f8(s) << ")+"; short_at(work_reg(s)); break;
            case 2:
                // Register 0 cannot be an index; its code means a direct address in the top page,
                // so n = 12h is FF12h.
                if (s == 0) {
                    direct_at(static_cast<uint16_t>(0xFF00 | n), false);
                } else {
                    text << f8(n) << "(r" << f8(s) << ")";
                    short_at(n + work_reg(s));
                }
                break;
            default: text << "-(r" << f8(s) << ")"; short_at(work_reg(s) - 1u); break;
        }
    }
    // Only mode 2 carries an extra byte. Callers set length from this before they write operands.
    static uint8_t mode8_length(uint8_t m) { return (m >> 6) == 2 ? 3 : 2; }

    // The 16-bit-pointer modes of mode byte m; nnnn is the word after it.
    void mode16(uint8_t m, uint16_t nnnn, bool word) {
        unsigned s = m & 7;
        Num p = f8(pair_table[s]);
        switch (m >> 6) {
            case 0: text << "@rr" << p; logical_at(pair_value(s), word); break;
            case 1: text << "(rr" << p << ")+"; logical_at(pair_value(s), word); break;
            case 2:
                if (s == 0) {
                    direct_at(nnnn, word);
                } else {
                    text << f16(nnnn) << "(rr" << p << ")";
                    // The cast wraps the sum at 64 KB: FFFFh + 0002h reads 0001h.
                    logical_at(static_cast<uint16_t>(nnnn + pair_value(s)), word);
                }
                break;
            default:
                text << "-(rr" << p << ")";
                // The decrement is the operand's size: from 8000h a word is shown at 7FFEh, a byte
                // at 7FFFh.
                logical_at(static_cast<uint16_t>(pair_value(s) - (word ? 2 : 1)), word);
                break;
        }
    }
    static uint8_t mode16_length(uint8_t m) { return (m >> 6) == 2 ? 4 : 2; }

    // n(rX) or FFnnh of the bit instructions on memory (byte 1 = 00 XXX bbb).
    void bit_memory(uint8_t m, uint8_t n) {
        // The index register sits in bits 5-3 here, not in bits 2-0 as in mode8, because the low
        // bits hold the bit number that the caller prints.
        unsigned x = (m >> 3) & 7;
        if (x == 0) {
            direct_at(static_cast<uint16_t>(0xFF00 | n), false);
        } else {
            text << f8(n) << "(r" << f8(x) << ")";
            short_at(n + work_reg(x));
        }
    }

    // length is set before each test for reserved bits, so an illegal row still covers 2 or 4
    // bytes and the row after it starts where it would after a legal one.
    void jump(uint8_t m) {
        switch (m >> 6) {
            case 0:
                length = 2;
                if (m & 0x38) return mark_illegal();
                mnemonic();
                {
                    uint16_t a = pair_value(m & 7);
                    text << "@rr" << f8(pair_table[m & 7]);
                    values << "[" << f16(a) << "]=" << f16(memory_word(a)) << " ";
                }
                pair_jump = true;
                return;
            case 1: {
                length = 4;
                if (m & 0x07) return mark_illegal();
                mnemonic();
                uint16_t nnnn = word23();
                unsigned x = (m >> 3) & 7;
                if (x == 0) {
                    Num t = addr(nnnn);
                    text << "@" << t;
                    values << "[" << t << "]=" << f16(memory_word(nnnn)) << " ";
                } else {
                    // The index is one working register, not a pair, added to the 16-bit base with
                    // wrap at 64 KB.
                    uint16_t a = static_cast<uint16_t>(nnnn + work_reg(x));
                    text << "@" << f16(nnnn) << "(r" << f8(x) << ")";
                    values << "[" << f16(a) << "]=" << f16(memory_word(a)) << " ";
                }
                return;
            }
            default: length = 2; return mark_illegal();
        }
    }

    void decode();
    void stack_top(unsigned n);
    void flags();
};

// Each case sets length first, as relative() and the byte column depend on it, then rejects
// reserved bits where the form has them, then writes the operands. A new form needs a case here,
// and its length must not exceed the four bytes fetched.
void Decoder::decode() {
    const uint8_t op = b[0];
    switch (instruction_forms[op].form) {
        case F_NONE: length = 1; mnemonic(); break;
        case F_ILLEGAL: length = 1; mark_illegal(); break;
        case F_ILLEGAL3: length = 3; mark_illegal(); break;
        case F_R: length = 2; mnemonic(); R(b[1]); break;
        case F_RR: length = 2; mnemonic(); RR(b[1]); break;
        case F_ALU_REGS:
            length = 2;
            if (b[1] & 0xC0) { mark_illegal(); break; }
            mnemonic(); r((b[1] >> 3) & 7); comma(); r(b[1] & 7);
            break;
        case F_IND_LOW:
        case F_IND_HIGH: {
            length = 2;
            if (b[1] & 0xC0) { mark_illegal(); break; }
            unsigned reg = (b[1] >> 3) & 7;
            // The second byte holds the rest of the operation: its low three bits choose a name,
            // from the upper eight for F_IND_HIGH. 13h is register 2 with name 3, or name 11 in
            // the high form.
            text << single_names[(b[1] & 7) + (instruction_forms[op].form == F_IND_HIGH ? 8 : 0)];
            text << "@r" << f8(reg);
            short_at(work_reg(reg));
            break;
        }
        case F_BIT_MEM:
            length = 3;
            mnemonic();
            if (b[1] & 0xC0) { mark_illegal(); break; }
            bit_memory(b[1], b[2]); comma(); bit(b[1]);
            break;
        case F_R_M8: length = mode8_length(b[1]); mnemonic(); r((b[1] >> 3) & 7); comma(); mode8(b[1], b[2]); break;
        case F_M8_R: length = mode8_length(b[1]); mnemonic(); mode8(b[1], b[2]); comma(); r((b[1] >> 3) & 7); break;
        case F_BB_MEM:
            length = 4;
            if (b[1] & 0xC0) { mark_illegal(); break; }
            mnemonic(); bit_memory(b[1], b[2]); comma(); bit(b[1]); comma(); target(relative(b[3]));
            break;
        case F_IMM8: length = 2; mnemonic(); imm8(b[1]); break;
        // The comma comes straight after the mnemonic, so the first operand has to be part of the
        // table's text.
        case F_PS0: length = 2; mnemonic(); comma(); imm8(b[1]); break;
        case F_R_IMM8: length = 3; mnemonic(); R(b[1]); comma(); imm8(b[2]); break;
        case F_R_M16: length = mode16_length(b[1]); mnemonic(); r((b[1] >> 3) & 7); comma(); mode16(b[1], word23(), false); break;
        case F_M16_R: length = mode16_length(b[1]); mnemonic(); mode16(b[1], word23(), false); comma(); r((b[1] >> 3) & 7); break;
        case F_RR_M16: length = mode16_length(b[1]); mnemonic(); rr((b[1] >> 3) & 7); comma(); mode16(b[1], word23(), true); break;
        case F_M16_RR: length = mode16_length(b[1]); mnemonic(); mode16(b[1], word23(), true); comma(); rr((b[1] >> 3) & 7); break;
        case F_PAIRS:
            length = 2;
            mnemonic();
            if (b[1] & 0xC0) { mark_illegal(); break; }
            rr((b[1] >> 3) & 7); comma(); rr(b[1] & 7);
            break;
        case F_JUMP: jump(b[1]); break;
        // The operand written first is the last in memory: an opcode followed by 20h 30h lists
        // register 30h, then 20h.
        case F_R2_R1: length = 3; mnemonic(); R(b[2]); comma(); R(b[1]); break;
        case F_ADDR16: length = 3; mnemonic(); target(word12()); break;
        case F_RR2_RR1: length = 3; mnemonic(); RR(b[2]); comma(); RR(b[1]); break;
        case F_RR_IMM16: length = 4; mnemonic(); RR(b[1]); comma(); imm16(word23()); break;
        case F_RR2_R1: length = 3; mnemonic(); RR(b[2]); comma(); R(b[1]); break;
        case F_RR2_IMM8: length = 3; mnemonic(); RR(b[2]); comma(); imm8(b[1]); break;
        case F_BMOV:
            length = 3;
            if (b[1] & 0xB8) { mark_illegal(); break; }  // mm 10 / 11, or bits 5-3 set
            mnemonic();
            // Bit 6 chooses the direction: set, the register's bit is listed first; clear, BF is.
            if (b[1] & 0x40) { R(b[2]); comma(); bit(b[1]); comma(); bf(); }
            else { bf(); comma(); R(b[2]); comma(); bit(b[1]); }
            break;
        case F_BFLAG:
            length = 3;
            // Only bits 5-3 are reserved, since all four values of the top two bits name an
            // operation. 85h takes name 2, has bit 7 set and so lists the register first, with bit
            // number 5.
            if (b[1] & 0x38) { mark_illegal(); break; }
            text << bit_flag_names[b[1] >> 6];
            if (b[1] & 0x80) { R(b[2]); comma(); bit(b[1]); comma(); bf(); }
            else { bf(); comma(); R(b[2]); comma(); bit(b[1]); }
            break;
        case F_R2_IMM8: length = 3; mnemonic(); R(b[2]); comma(); imm8(b[1]); break;
        case F_MOVM_R: length = 4; mnemonic(); R(b[1]); comma(); imm8(b[2]); comma(); R(b[3]); break;
        case F_MOVM_IMM: length = 4; mnemonic(); R(b[1]); comma(); imm8(b[2]); comma(); imm8(b[3]); break;
        case F_DBNZ: length = 2; mnemonic(); r(op & 7); comma(); target(relative(b[1])); break;
        case F_PAIR_IMM16: length = 3; mnemonic(); rr(op & 7); comma(); imm16(word12()); break;
        // Here the bit number comes from the opcode's low three bits, not from an operand byte.
        case F_BB_REG: length = 3; mnemonic(); R(b[1]); comma(); bit(op); comma(); target(relative(b[2])); break;
        case F_JMP_CC: length = 3; mnemonic(); condition(op); comma(); target(word12()); break;
        case F_BIT_REG: length = 2; mnemonic(); R(b[1]); comma(); bit(op); break;
        case F_LOW_R: length = 2; mnemonic(); r(op & 7); comma(); R(b[1]); break;
        case F_R_LOW: length = 2; mnemonic(); R(b[1]); comma(); r(op & 7); break;
        case F_LOW_IMM8: length = 2; mnemonic(); r(op & 7); comma(); imm8(b[1]); break;
        case F_PORT_IMM8: length = 2; mnemonic(); port(op & 7); comma(); imm8(b[1]); break;
        case F_BR_CC: length = 2; mnemonic(); condition(op); comma(); target(relative(b[1])); break;
        // Twelve bits of address, four of them from the opcode, within 1000h-1FFFh: a low nibble
        // of 2 and a byte of 34h give 1234h.
        case F_CALS: length = 2; mnemonic(); target(static_cast<uint16_t>(0x1000 | ((op & 0x0F) << 8) | b[1])); break;
    }
    // An illegal row ends here, so its values stay empty.
    if (illegal) return;
    switch (instruction_forms[op].extra) {
        case X_NONE: break;
        case X_STACK1: stack_top(1); break;
        case X_STACK2: stack_top(2); break;
        case X_STACK2_PAIR: if (pair_jump) stack_top(2); break;
        case X_STACK3: stack_top(3); break;
        case X_FLAGS: flags(); break;
    }
}

// "[SP]=" and the bytes from SP on: SPH:SPL in 16-bit stack mode, else SPL in page 0.
void Decoder::stack_top(unsigned n) {
    // Bit 6 of SYS chooses between the two stacks; with it clear, SPH is not used at all.
    if (reg_file[SYS] & 0x40) {
        uint16_t sp = static_cast<uint16_t>((reg_file[SPH] << 8) | reg_file[SPL]);
        values << "[" << f16(sp) << "]=";
        for (unsigned i = 0; i < n; ++i)
            values << f8(cpu_read(static_cast<uint16_t>(sp + i))) << (i + 1 < n ? "," : " ");
    } else {
        unsigned sp = reg_file[SPL];
        values << "[" << f8(sp) << "]=";
        // ram_byte takes the address modulo 256, so the bytes after SP = FFh come from 00h on.
        for (unsigned i = 0; i < n; ++i) values << f8(ram_byte(sp + i)) << (i + 1 < n ? "," : " ");
    }
}

// Writes PS1 as a number and as letters from bit 7 down, a capital for a set bit: C0h gives
// "CZsvdhbi".
void Decoder::flags() {
    static const char letters[] = "CZSVDHBI";
    unsigned ps1 = reg_file[PS1];
    char bits[9];
    for (int i = 0; i < 8; ++i) {
        bool set = ps1 & (0x80u >> i);
        bits[i] = static_cast<char>(set ? letters[i] : letters[i] - 'A' + 'a');
    }
    bits[8] = 0;
    values << "PS1=" << f8(ps1) << " (" << bits << ") ";
}

// out must have room for DISASM_FIELD_SIZE bytes; longer text is cut to leave space for the
// terminator.
void copy_field(char* out, const char* s) {
    std::size_t n = 0;
    while (s[n] && n + 1 < DISASM_FIELD_SIZE) {
        out[n] = s[n];
        ++n;
    }
    out[n] = 0;
}

}  // namespace

// Symbols are looked up by physical address, so a name follows its memory and not the logical
// address it is mapped to at the moment. Where logical_to_physical gives a negative result, the
// logical address itself is the key. out must hold SYMBOL_NAME_SIZE bytes, as the whole buffer is
// copied.
char* format_address(char* out, uint16_t address) {
    int32_t physical = logical_to_physical(address);
    uint32_t key = physical >= 0 ? static_cast<uint32_t>(physical) : address;
    char name[SYMBOL_NAME_SIZE];
    if (find_symbol(key, name)) {
        std::memcpy(out, name, SYMBOL_NAME_SIZE);
        out[SYMBOL_NAME_SIZE - 1] = 0;
    } else {
        format_word(out, address);
    }
    return out;
}

// Tries the built-in name first (with rf_labels on, below 80h, and not empty), then a symbol, then
// R and the number. out must hold 20 bytes. A built-in name is cut at nine characters and
// right-aligned in six, so a name of three letters gets three blanks in front.
char* format_register_operand(char* out, uint8_t r) {
    char name[SYMBOL_NAME_SIZE];
    if (rf_labels && r < 0x80 && register_names[r][0]) std::snprintf(out, 20, "%6.9s", register_names[r]);
    else if (find_symbol(r, name)) std::snprintf(out, 20, "%s", name);
    else std::snprintf(out, 20, "R%.11s", f8(r).s);
    return out;
}

// Gives other units the value that the values column would show for register operand r.
uint8_t peek_reg_space(uint8_t r) { return reg_space_byte(r); }

namespace {
// The columns of a row of `length` bytes b at address, with its text and values.
void fill_row(uint16_t address, const uint8_t* b, unsigned length, const char* text, const char* values,
              disasm_line& line) {
    Field bytes;
    for (unsigned i = 0; i < 4; ++i) {
        // Short rows are filled up to four cells so that the columns line up. b is not read from
        // length on, which lets data_row leave the rest of its array unset.
        if (i < length) bytes << f8(b[i]) << " ";
        else bytes << "XXX ";
    }
    copy_field(line.address, f16(address).s);
    int32_t physical = logical_to_physical(address);
    // Left blank when the logical address has no physical one.
    copy_field(line.physical, physical >= 0 ? f24(static_cast<uint32_t>(physical)).s : "");
    copy_field(line.bytes, bytes.s);
    copy_field(line.text, text);
    copy_field(line.values, values);
    line.length = static_cast<uint8_t>(length);
}
}  // namespace

void disassemble(uint16_t address, disasm_line& line, uint8_t& length) {
    Decoder d;
    d.address = address;
    // Four bytes are fetched whatever the instruction's length, wrapping from FFFFh to 0000h;
    // those past its end are not shown.
    for (unsigned i = 0; i < 4; ++i) d.b[i] = code_byte(static_cast<uint16_t>(address + i));
    d.decode();
    fill_row(address, d.b, d.length, d.text.s, d.values.s, line);
    // The same number as line.length; address + length is where the next row begins.
    length = d.length;
}

void data_row(uint16_t address, unsigned count, disasm_line& line) {
    uint8_t b[4];
    Field text;
    text << "DB ";
    // Keeps the count within the four bytes a row can show: 0 becomes 1, and 9 becomes 4.
    count = count < 1 ? 1 : count > 4 ? 4 : count;
    for (unsigned i = 0; i < count; ++i) {
        b[i] = code_byte(static_cast<uint16_t>(address + i));
        if (i) text << ", ";
        text << f8(b[i]);
    }
    fill_row(address, b, count, text.s, "", line);
}

void format_disasm_row(char* out, std::size_t size, const disasm_line& line, bool with_values) {
    // An instruction that fills its 25 columns keeps one blank before its values.
    const bool apart = with_values && line.values[0] && std::strlen(line.text) >= DISASM_TEXT_COLUMNS;
    // The width pads but does not cut, so longer text pushes the values to the right. The 25 must
    // agree with DISASM_TEXT_COLUMNS in the test above, or the blank goes missing or is doubled. A
    // row longer than size is cut.
    std::snprintf(out, size, "%s : %s%-25s%s%s", line.address, line.bytes, line.text, apart ? " " : "",
                  with_values ? line.values : "");
}
