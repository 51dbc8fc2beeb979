// The memory window's rules: eight bytes a row in one of four address spaces (logical,
// physical, video RAM, BRAM), the eleven column texts of a row, the selection, the
// "Go to..." and "Modify..." boxes, the scroll bar, the Type menu and the context menu.
#pragma once
#include <cstddef>
#include <cstdint>

#include "debugger/cond_bp.h"

// The view, mem_type ("MemType", kept in zentrix.ini, logical by default): 0 logical,
// 1 physical, 2 VRAM, 3 BRAM.
extern uint8_t mem_type;
enum MemView : uint8_t { MEM_VIEW_LOGICAL = 0, MEM_VIEW_PHYSICAL = 1, MEM_VIEW_VRAM = 2, MEM_VIEW_BRAM = 3 };
constexpr int MEM_COLUMNS = 11;         // address, symbol, eight bytes, characters
constexpr int MEM_FIRST_BYTE_COLUMN = 2;
constexpr int MEM_CHAR_COLUMN = 10;
constexpr unsigned MEM_SCROLL_RANGE = 2048;  // scroll bar positions 0-2048
constexpr std::size_t MEM_CELL_SIZE = 24;

extern uint32_t mem_view_address;      // the first row's address
extern bool mem_has_selection;         // a byte has been clicked
extern uint32_t mem_selected_address;  // that byte
extern bool mem_word_mode;             // Inc and Dec act on words
extern int mem_clicked_column;         // 0-10, the list last clicked

// 10000h, 200000h, 4000h, 20000h; and 32, 1024, 8, 64 bytes a scroll unit.
uint32_t mem_space_size();
uint32_t mem_scroll_step();
// The scroll bar position that shows mem_view_address.
unsigned mem_scroll_position();

// A byte of the current view: logical through read_pages with the read breakpoint
// test; physical through read_physical; VIDEO_RAM and BRAM directly.
uint8_t mem_read_view(uint32_t a);
// A store in the current view: logical through read_pages (so ROM bytes can be patched)
// with the BRAM bank register test; physical through write_physical; VIDEO_RAM, BRAM.
void mem_write_view(uint32_t a, uint8_t v);
// The same in a view (MemView) other than the window's own.
uint8_t mem_read_space(uint8_t view, uint32_t a);
void mem_write_space(uint8_t view, uint32_t a, uint8_t v);

// The text of one column (0-10) of the row that starts at row_address.
void mem_cell_text(char* out, std::size_t size, int column, uint32_t row_address);
inline uint32_t mem_row_address(int row) { return mem_view_address + 8u * static_cast<uint32_t>(row); }

// A click on row `row` of list `column` (row -1: no row selected). For a byte column it
// selects that byte and writes its value (without "h") into modify_text (at least 12
// bytes), returning true; otherwise it returns false.
bool mem_click(int column, int row, char* modify_text);
// The "Go to..." box: on focus, remember the view address; a change moves the view to
// the typed address (modulo the space), an empty text back to the remembered one.
void mem_goto_focus();
void mem_goto_changed(const char* text);
// The "Modify..." box: on focus, remember the selected byte's value; a change writes
// the typed value (the remembered one for an empty text). False without a selection.
void mem_modify_focus();
bool mem_modify_changed(const char* text);

enum MemScroll { MEM_LINE_UP, MEM_LINE_DOWN, MEM_PAGE_UP, MEM_PAGE_DOWN, MEM_THUMB };
// position: the scroll bar's current position, or the thumb's for MEM_THUMB. Every
// scroll clears the selection.
void mem_scroll(MemScroll how, unsigned position);

// The Type menu (and the opening of the window): the view and its space, no selection,
// the view address back to 0 when the new space does not hold it.
void mem_set_type(uint8_t type);

// Context menu on the selected byte (nothing without one). Inc (+1) / Dec (-1): the
// byte in the view, or in Word mode the big-endian word at the logical address, stored
// as a CPU store. Watch (Byte mode only): a watch of the view's kind.
void mem_step_selected(int delta);
void mem_watch_selected();
// Add BP: the dialog's kind for the view and the address in that kind's box (and, for
// a banked logical address, its physical address in the Phys Mem box). False without a
// selection.
bool mem_bp_request(CondBpRequest* request);
