/*
 * Backs a memory viewer of eight bytes a row over four address spaces. mem_type picks the entry of
 * view_rules that gives the size, scroll step, watch type and breakpoint kind, and the reads and
 * writes switch on the same value. A click on a byte sets the selection that the modify, step,
 * watch and breakpoint actions need; scrolling or changing the type drops it. The focus handlers
 * have to run before their change handlers, because an emptied box restores what they remembered.
 */
#include "debugger/memory_view.h"

#include <cstdio>
#include <cstring>

#include "core/machine.h"
#include "debugger/breakpoints.h"
#include "debugger/format.h"
#include "debugger/symbols.h"
#include "core/history.h"

uint8_t mem_type = MEM_VIEW_LOGICAL;
uint32_t mem_view_address;
bool mem_has_selection;
uint32_t mem_selected_address;
bool mem_word_mode;
int mem_clicked_column;

namespace {

uint32_t remembered_view_address;
uint8_t remembered_value;

struct ViewRule {
    uint32_t size, step;
    uint8_t watch_type;
    CondBpKind bp_kind;
};
// Indexed by mem_type, so the order must follow MemView. Each size divided by its step is 2048,
// which lets one scroll range serve all four spaces: 10000h / 32 and 4000h / 8 both give it.
constexpr ViewRule view_rules[4] = {
    {0x10000, 32, WATCH_LOGICAL, COND_MEMORY},
    {0x200000, 1024, WATCH_PHYSICAL, COND_PHYS_MEM},
    {0x4000, 8, WATCH_VRAM, COND_VRAM},
    {0x20000, 64, WATCH_BRAM, COND_BRAM},
};
// The mask keeps the index inside the table whatever byte mem_type holds.
const ViewRule& rule() { return view_rules[mem_type & 3]; }


}  // namespace

uint32_t mem_space_size() { return rule().size; }
uint32_t mem_scroll_step() { return rule().step; }
unsigned mem_scroll_position() { return (mem_view_address % mem_space_size()) / mem_scroll_step(); }

uint8_t mem_read_view(uint32_t a) { return mem_read_space(mem_type, a); }
void mem_write_view(uint32_t a, uint8_t v) { mem_write_space(mem_type, a, v); }

uint8_t mem_read_space(uint8_t view, uint32_t a) {
    // The masks and the 16-bit cast wrap addresses beyond the end, so a row that runs past the
    // space shows its first bytes again.
    switch (view & 3) {
        case MEM_VIEW_LOGICAL: return cpu_read(static_cast<uint16_t>(a));
        case MEM_VIEW_PHYSICAL: return read_physical(a & 0x1FFFFFu);
        case MEM_VIEW_VRAM: return VIDEO_RAM[a & 0x3FFFu];
        default: return BRAM[a & 0x1FFFFu];
    }
}

void mem_write_space(uint8_t view, uint32_t a, uint8_t v) {
    history_machine_changed();
    switch (view & 3) {
        case MEM_VIEW_LOGICAL: {
            const uint16_t l = static_cast<uint16_t>(a);
            read_pages[l >> 12][l & 0x0FFFu] = v;  // the byte that is read, ROM included
            // The store above does not go through the CPU's write path, so the bank register test
            // has to be made here.
            if (bram_enabled) check_bram_bank_write(l, v);
            break;
        }
        case MEM_VIEW_PHYSICAL: write_physical(a & 0x1FFFFFu, v); break;
        case MEM_VIEW_VRAM: VIDEO_RAM[a & 0x3FFFu] = v; break;
        default: BRAM[a & 0x1FFFFu] = v; break;
    }
}

void mem_cell_text(char* out, std::size_t size, int column, uint32_t row_address) {
    if (size == 0) return;
    // Set first because some cells write nothing more, such as the symbol column outside the
    // logical view.
    out[0] = 0;
    char n[12];
    const uint8_t type = mem_type & 3;
    if (column == 0) {
        switch (type) {
            case MEM_VIEW_LOGICAL: format_word(n, row_address & 0xFFFFu); break;
            case MEM_VIEW_PHYSICAL: format_long(n, row_address & 0x1FFFFFu); break;
            case MEM_VIEW_VRAM: format_word(n, row_address & 0x3FFFu); break;
            default: format_long(n, row_address & 0x1FFFFu); break;
        }
        std::snprintf(out, size, "%s:", n);
    } else if (column == 1) {
        if (type != MEM_VIEW_LOGICAL) return;
        const uint16_t l = static_cast<uint16_t>(row_address);
        const int32_t physical = logical_to_physical(l);
        char name[SYMBOL_NAME_SIZE];
        // An address without a physical one shows its symbol or stays blank; a mapped address
        // without a symbol shows its physical address instead.
        if (physical < 0) {
            if (find_symbol(l, name)) std::snprintf(out, size, "%s", name);
        } else if (find_symbol(static_cast<uint32_t>(physical), name)) {
            std::snprintf(out, size, "%s", name);
        } else {
            std::snprintf(out, size, "%s:", format_long(n, static_cast<uint32_t>(physical)));
        }
    } else if (column < MEM_CHAR_COLUMN) {
        std::snprintf(out, size, "%s", format_byte(n, mem_read_view(row_address + column - MEM_FIRST_BYTE_COLUMN)));
    } else if (column == MEM_CHAR_COLUMN) {
        char chars[9];
        for (unsigned i = 0; i < 8; ++i) {
            const uint8_t b = mem_read_view(row_address + i);
            chars[i] = b >= 0x20 && b <= 0x7F ? static_cast<char>(b) : '?';
        }
        chars[8] = 0;
        std::snprintf(out, size, "%s", chars);
    }
}

bool mem_click(int column, int row, char* modify_text) {
    if (column < 0 || column >= MEM_COLUMNS) return false;
    // Recorded before the next test, so a click on the address, symbol or character column also
    // counts as the last one clicked.
    mem_clicked_column = column;
    if (column < MEM_FIRST_BYTE_COLUMN || column >= MEM_CHAR_COLUMN || row < 0) return false;
    // The modulo wraps rows drawn past the end: in VRAM with the view at 3FF8h, column 4 of row 1
    // is 3FF8h + 2 + 8 = 4002h, which selects 0002h.
    mem_selected_address =
        (mem_view_address + static_cast<uint32_t>(column - MEM_FIRST_BYTE_COLUMN) + 8u * static_cast<uint32_t>(row)) %
        mem_space_size();
    mem_has_selection = true;
    drop_trailing_h(format_byte(modify_text, mem_read_view(mem_selected_address)));
    return true;
}

void mem_goto_focus() { remembered_view_address = mem_view_address; }

void mem_goto_changed(const char* text) {
    // A number too large for 32 bits arrives as FFFFFFFFh, and the modulo turns it into the last
    // address of the space.
    mem_view_address = text && text[0] ? parse_number(text) % mem_space_size() : remembered_view_address;
}

void mem_modify_focus() {
    if (mem_has_selection) remembered_value = mem_read_view(mem_selected_address);
}

bool mem_modify_changed(const char* text) {
    if (!mem_has_selection) return false;
    // Only the low byte is kept, so a typed 1FFh stores FFh.
    const uint8_t v = text && text[0] ? static_cast<uint8_t>(parse_number(text)) : remembered_value;
    mem_write_view(mem_selected_address, v);
    return true;
}

void mem_scroll(MemScroll how, unsigned position) {
    const uint32_t size = mem_space_size(), step = mem_scroll_step();
    switch (how) {
        case MEM_LINE_UP: mem_view_address = mem_view_address < 8 ? 0 : mem_view_address - 8; break;
        case MEM_LINE_DOWN:
            // Stops at the last full row instead of wrapping: in the logical view FFF8h stays
            // FFF8h.
            mem_view_address = mem_view_address + 8 > size - 8 ? size - 8 : mem_view_address + 8;
            break;
        case MEM_PAGE_UP:
            // Moves by one scroll unit and lands on a multiple of the step: in the logical view
            // position 3 gives 2 * 32 = 64, whatever the exact address was before.
            if (position != 0) mem_view_address = (position - 1) * step % size;
            break;
        case MEM_PAGE_DOWN:
            if (position != MEM_SCROLL_RANGE) mem_view_address = (position + 1) * step % size;
            break;
        case MEM_THUMB:
            // Position 2048 times the step equals the size, so the modulo gives 0 there; the test
            // below then moves the view to FFF8h in the logical space.
            mem_view_address = position * step % size;
            // The end of the bar shows the last row rather than wrapping to the first.
            if (position != 0 && mem_view_address == 0) mem_view_address = size - 8;
            break;
    }
    mem_has_selection = false;
}

void mem_set_type(uint8_t type) {
    mem_type = type & 3;
    mem_has_selection = false;
    // Has to follow the change of mem_type, since mem_space_size must give the size of the new
    // space.
    if (mem_view_address >= mem_space_size()) mem_view_address = 0;
}

void mem_step_selected(int delta) {
    if (!mem_has_selection) return;
    const uint32_t a = mem_selected_address;
    if (!mem_word_mode) {
        // The cast wraps the byte: FFh + 1 stores 00h, and 00h - 1 stores FFh.
        mem_write_view(a, static_cast<uint8_t>(mem_read_view(a) + delta));
        return;
    }
    // A word in the CPU's logical space whatever the view, stored like a CPU store.
    const uint16_t l = static_cast<uint16_t>(a);
    const uint16_t w = static_cast<uint16_t>(cpu_read_word(l) + delta);
    // The word store does not pass through mem_write_space, which makes this call for byte edits,
    // so it is made here.
    history_machine_changed();
    cpu_write_word(l, w);
}

void mem_watch_selected() {
    if (!mem_has_selection || mem_word_mode) return;
    const uint8_t type = mem_type & 3;
    const uint32_t a = type == MEM_VIEW_LOGICAL || type == MEM_VIEW_VRAM ? mem_selected_address & 0xFFFFu : mem_selected_address;
    add_watch(rule().watch_type, a);
}

bool mem_bp_request(CondBpRequest* request) {
    if (!mem_has_selection) return false;
    *request = {};
    request->kind = rule().bp_kind;
    // Points into the request, so it can be taken only after the request has been cleared and its
    // kind set. The text is written with its "h", which is dropped once for all views at the end.
    char* box = request->boxes[request->kind];
    const uint32_t a = mem_selected_address;
    switch (mem_type & 3) {
        case MEM_VIEW_LOGICAL: {
            format_word(box, a);
            const int32_t physical = logical_to_physical(static_cast<uint16_t>(a));
            if (physical >= 0) drop_trailing_h(format_long(request->boxes[COND_PHYS_MEM], static_cast<uint32_t>(physical)));
            break;
        }
        case MEM_VIEW_VRAM: format_word(box, a); break;
        default: format_long(box, a); break;
    }
    drop_trailing_h(box);
    return true;
}
