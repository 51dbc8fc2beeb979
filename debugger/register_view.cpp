/*
 * Turns registers into display text and carries edits back to the machine. Register numbers are
 * cut to 7 bits, and both edit paths call history_machine_changed before they write. Display reads
 * go through read_reg, except register_quiet_value, which peeks.
 */
#include "debugger/register_view.h"

#include <cstdio>

#include "core/machine.h"
#include "core/registers.h"
#include "debugger/disasm.h"
#include "debugger/format.h"
#include "core/history.h"

void register_line_text(char* out, std::size_t size, uint8_t r) {
    r &= 0x7F;
    char name[16], value[12];
    if (register_names[r][0]) std::snprintf(name, sizeof name, "%6.9s", register_names[r]);
    else std::snprintf(name, sizeof name, "R%.11s", format_byte(value, r));
    std::snprintf(out, size, "%s : %s", name, format_byte(value, read_reg(r)));
}

void register_flags_text(char* out, std::size_t size) {
    static const char letters[] = "CZSVDHBI";  // bit 7 .. bit 0
    char flags[9], sys[12];
    const uint8_t ps1 = reg_file[PS1];
    // The mask moves down from bit 7 as i goes up, so PS1 = 81h gives "CzsvdhbI".
    for (int i = 0; i < 8; ++i) {
        const bool set = ps1 & (0x80u >> i);
        flags[i] = set ? letters[i] : static_cast<char>(letters[i] - 'A' + 'a');
    }
    flags[8] = 0;
    std::snprintf(out, size, "PS1:%s\r\nSYS:%s", flags, format_byte(sys, reg_file[SYS]));
}

void register_value_text(char* out, uint8_t r) { drop_trailing_h(format_byte(out, read_reg(r & 0x7F))); }

uint8_t register_quiet_value(uint8_t r) { return peek_reg_space(r & 0x7F); }

void register_edit(uint8_t r, const char* text, uint8_t remembered) {
    // Null or empty text still leads to a write, of the remembered value; a typed number keeps its
    // low 8 bits.
    const uint8_t v = text && text[0] ? static_cast<uint8_t>(parse_number(text)) : remembered;
    history_machine_changed();
    write_reg(r & 0x7F, v);
}

void register_step(uint8_t r, int delta) {
    r &= 0x7F;
    history_machine_changed();
    if (r < 0x10) {
        // The working register's byte in internal RAM (logical page 0), read and written
        // as the CPU does, so memory breakpoints on it fire.
        const uint16_t a = ((reg_file[PS0] & 0xF8u) + r) & 0xFFu;
        // The mask wraps the address within the page: PS0 = F8h with r = 0Fh gives 107h, so 07h.
        cpu_write(a, static_cast<uint8_t>(cpu_read(a) + delta));
    } else {
        write_reg(r, static_cast<uint8_t>(read_reg(r) + delta));
    }
}
