// The memory window (template 123, menu 127): eleven one-column list views side by side
// (address, symbol or physical address, the eight bytes, the characters), the "Go to..."
// and "Modify..." boxes, the scroll bar over the whole space of the view, the Type menu
// and the context menu 115.
#include <windows.h>
#include <commctrl.h>

#include "platform/win32/debug_windows/cond_bp_dialog.h"
#include "platform/win32/debug_windows/context_menu.h"
#include "platform/win32/debug_windows/data_window_layout.h"
#include "platform/win32/debug_windows/debug_windows.h"
#include "debugger/memory_view.h"
#include "platform/win32/resource.h"
#include "app/settings.h"

namespace {

// The position in this table is the column number used everywhere here: it indexes column_widths
// and cells, and goes to mem_click and mem_cell_text. Reordering the ids without the widths would
// give lists the wrong width.
constexpr int list_ids[MEM_COLUMNS] = {IDC_MEM_ADDRESS_LIST, IDC_MEM_SYMBOL_LIST, IDC_MEM_BYTE0_LIST,
                                       IDC_MEM_BYTE1_LIST,   IDC_MEM_BYTE2_LIST,  IDC_MEM_BYTE3_LIST,
                                       IDC_MEM_BYTE4_LIST,   IDC_MEM_BYTE5_LIST,  IDC_MEM_BYTE6_LIST,
                                       IDC_MEM_BYTE7_LIST,   IDC_MEM_CHAR_LIST};
constexpr int column_widths[MEM_COLUMNS] = {70, 70, 30, 30, 30, 30, 30, 30, 30, 30, 70};
// The position of an item is its view type: command() passes it to mem_set_type and show_type
// compares it with mem_type, so the order must match the values of mem_type.
constexpr int type_items[4] = {ID_MEM_LOGICAL, ID_MEM_PHYSICAL, ID_MEM_VRAM, ID_MEM_BRAM};
constexpr int LIST_LEFT = 8;
constexpr int LIST_BORDERS = 2;  // one pixel of border on each side
constexpr int TEXT_SIZE = 64;    // typed numbers longer than this are cut here
constexpr int MAX_ROWS = 256;    // more than any screen holds

// The lists are virtual: their texts are the cells of the last refresh.
char cells[MEM_COLUMNS][MAX_ROWS][MEM_CELL_SIZE];
// Rows of cells that hold valid text. A list may still ask for a row beyond this while its item
// count is being changed, and then gets an empty text.
int shown_rows;

// Answers a list's request for a text by copying it into the buffer the list supplies. lstrcpynA
// cuts a text that is too long and still ends it with a null.
void cell_for_list(NMLVDISPINFOA* info, int column) {
    if (!(info->item.mask & LVIF_TEXT) || !info->item.pszText || info->item.cchTextMax <= 0) return;
    const int row = info->item.iItem;
    const char* text = row >= 0 && row < shown_rows ? cells[column][row] : "";
    lstrcpynA(info->item.pszText, text, info->item.cchTextMax);
}

// The same answer for a list that asks in Unicode; which of the two requests arrives depends on
// the notification format agreed between the list and the dialog.
void cell_for_list(NMLVDISPINFOW* info, int column) {
    if (!(info->item.mask & LVIF_TEXT) || !info->item.pszText || info->item.cchTextMax <= 0) return;
    const int row = info->item.iItem;
    const char* text = row >= 0 && row < shown_rows ? cells[column][row] : "";
    // Unlike lstrcpynA, the conversion fails when the buffer is too small and may leave it without
    // an end, so a failure is turned into an empty text. The -1 makes it convert the ending null
    // as well.
    if (!MultiByteToWideChar(CP_ACP, 0, text, -1, info->item.pszText, info->item.cchTextMax))
        info->item.pszText[0] = 0;
}

HWND list(HWND window, int column) { return GetDlgItem(window, list_ids[column]); }

// Gives -1 for a control that is not one of the lists, which WM_NOTIFY uses to ignore
// notifications from elsewhere.
int column_of(int id) {
    for (int c = 0; c < MEM_COLUMNS; ++c)
        if (list_ids[c] == id) return c;
    return -1;
}

// Grays the item of the current view and enables the other three. It reads mem_type, so it has to
// run after mem_set_type.
void show_type(HWND window) {
    HMENU menu = GetMenu(window);
    for (int t = 0; t < 4; ++t) EnableMenuItem(menu, type_items[t], MF_BYCOMMAND | (t == mem_type ? MF_GRAYED : MF_ENABLED));
    DrawMenuBar(window);
}

// The lists side by side under the boxes, from the top of the address list to the
// bottom margin, and the scroll bar at their right.
void layout(HWND window) {
    RECT client, first;
    GetClientRect(window, &client);
    GetWindowRect(list(window, 0), &first);
    // The RECT is mapped as two points from screen to client coordinates, which MoveWindow expects
    // for a child. The top is read back from the address list itself, and moving that list to the
    // same top keeps it stable from one layout to the next.
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&first), 2);
    const int top = first.top;
    // A window too low for the lists gives height 0 instead of a negative one.
    const int height = client.bottom - WINDOW_MARGIN - top > 0 ? client.bottom - WINDOW_MARGIN - top : 0;
    int x = LIST_LEFT;
    for (int c = 0; c < MEM_COLUMNS; ++c) {
        // The widths add up from the left: the address list starts at 8, the symbol list at 8 + 72
        // = 80, the first byte at 152, the characters at 152 + 8 * 32 = 408, and the scroll bar at
        // 480.
        MoveWindow(list(window, c), x, top, column_widths[c] + LIST_BORDERS, height, TRUE);
        x += column_widths[c] + LIST_BORDERS;
    }
    MoveWindow(GetDlgItem(window, IDC_MEM_SCROLL), x, top, GetSystemMetrics(SM_CXVSCROLL), height, TRUE);
}

// The client area that holds the lists, the scroll bar and the margins.
void fit_width(HWND window) {
    // Must add up the same parts as layout(), or the scroll bar would be cut off or leave a gap at
    // the right.
    int width = LIST_LEFT + GetSystemMetrics(SM_CXVSCROLL) + WINDOW_MARGIN;
    for (int w : column_widths) width += w + LIST_BORDERS;
    RECT client, outer;
    GetClientRect(window, &client);
    GetWindowRect(window, &outer);
    // The outer width minus the client width is the frame, which is kept while the client area
    // becomes the wanted width. The height stays as it was.
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left + width - client.right, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void set_up(HWND window) {
    mem_set_type(mem_type);  // the view saved in the configuration
    show_type(window);
    for (int c = 0; c < MEM_COLUMNS; ++c) {
        LVCOLUMNA column{};
        column.mask = LVCF_WIDTH;
        column.cx = column_widths[c];
        SendMessageA(list(window, c), LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    }
    SetScrollRange(GetDlgItem(window, IDC_MEM_SCROLL), SB_CTL, 0, MEM_SCROLL_RANGE, FALSE);
    // Resizing sends WM_SIZE, which already lays the lists out, but only if the size really
    // changes; the explicit layout() below covers the case where it does not.
    fit_width(window);
    layout(window);
}

// A click (left or right) on a list: its column, and for a byte column the byte of the
// selected row, whose value fills "Modify..." without being written back.
bool click(HWND window, int column) {
    for (int c = 0; c < MEM_COLUMNS; ++c)
        if (c != column) ListView_SetItemState(list(window, c), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    char text[12];
    // The selection in the clicked list is left alone above, so its row can be read here. The text
    // is used only when mem_click accepts the click as one on a byte; otherwise the "Modify..."
    // box keeps what it shows.
    if (!mem_click(column, selected_row(list(window, column)), text)) return false;
    set_edit_text(window, IDC_MEM_MODIFY, text);
    return true;
}

// Handles both edit boxes. Gaining the focus is passed on before any typing, so the view can
// prepare for the edit that follows.
void box(HWND window, int id, WORD code) {
    if (code == EN_SETFOCUS) {
        if (id == IDC_MEM_GOTO) mem_goto_focus();
        else mem_modify_focus();
        return;
    }
    // An edit control also reports EN_CHANGE when the program sets its text. Without the
    // program_is_typing test, filling "Modify..." from a click would count as an edit of memory.
    if (code != EN_CHANGE || program_is_typing) return;
    char text[TEXT_SIZE] = {};
    GetDlgItemTextA(window, id, text, TEXT_SIZE);
    if (id == IDC_MEM_GOTO) {
        mem_goto_changed(text);
        refresh_debug_windows();
    } else if (mem_modify_changed(text)) {
        refresh_debug_windows();
    }
}

// Turns the scroll bar's codes into moves of the view. The bar is not moved here;
// set_memory_scroll_position places it from the view's own position.
void scroll(HWND window, WORD code, WORD thumb) {
    const unsigned position = static_cast<unsigned>(GetScrollPos(GetDlgItem(window, IDC_MEM_SCROLL), SB_CTL));
    switch (code) {
        case SB_LINEUP: mem_scroll(MEM_LINE_UP, position); break;
        case SB_LINEDOWN: mem_scroll(MEM_LINE_DOWN, position); break;
        case SB_PAGEUP: mem_scroll(MEM_PAGE_UP, position); break;
        case SB_PAGEDOWN: mem_scroll(MEM_PAGE_DOWN, position); break;
        // While the thumb is dragged, GetScrollPos still gives the position last set, so the place
        // comes from the message. It carries 16 bits, hence positions up to 65535.
        case SB_THUMBTRACK: case SB_THUMBPOSITION: mem_scroll(MEM_THUMB, thumb); break;
        // Other codes, such as SB_ENDSCROLL when the mouse button is released, move nothing and
        // need no refresh.
        default: return;
    }
    refresh_debug_windows();
}

// Only the mode that is not in force can be chosen: in word mode "Byte" is enabled and "Word"
// grayed, and the reverse in byte mode.
void prepare_context_menu(HMENU popup) {
    EnableMenuItem(popup, ID_MEM_BYTE, MF_BYCOMMAND | (mem_word_mode ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(popup, ID_MEM_WORD, MF_BYCOMMAND | (mem_word_mode ? MF_GRAYED : MF_ENABLED));
}

// Returns whether the id was one of this window's commands, which becomes the dialog procedure's
// answer. Commands that break out of the switch end in a refresh of the debug windows; those that
// return directly do not.
bool command(HWND window, WORD id) {
    for (int t = 0; t < 4; ++t) {
        if (id != type_items[t]) continue;
        mem_set_type(static_cast<uint8_t>(t));
        show_type(window);
        refresh_debug_windows();
        return true;
    }
    switch (id) {
        case ID_MEM_INC: mem_step_selected(+1); break;
        case ID_MEM_DEC: mem_step_selected(-1); break;
        case ID_MEM_MODIFY: return true;  // editing is the "Modify..." box's
        case ID_MEM_WATCH: mem_watch_selected(); break;
        case ID_MEM_BYTE: mem_word_mode = false; return true;
        case ID_MEM_WORD: mem_word_mode = true; return true;
        case ID_MEM_ADD_BP: {
            CondBpRequest request;
            // The request is filled by mem_bp_request and is used only when that succeeds;
            // otherwise the command does nothing.
            if (mem_bp_request(&request)) open_cond_bp_dialog(request);
            return true;
        }
        default: return false;
    }
    refresh_debug_windows();
    return true;
}

INT_PTR CALLBACK memory_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            set_up(window);
            return TRUE;
        case WM_COMMAND: {
            const WORD id = LOWORD(wparam);
            if (id == IDC_MEM_GOTO || id == IDC_MEM_MODIFY) {
                box(window, id, HIWORD(wparam));
                return TRUE;
            }
            return lparam == 0 && command(window, id) ? TRUE : FALSE;  // menu commands only
        }
        case WM_NOTIFY: {
            const NMHDR* header = reinterpret_cast<const NMHDR*>(lparam);
            const int column = column_of(static_cast<int>(header->idFrom));
            if (column < 0) return FALSE;
            if (draw_selection_always(window, lparam)) return TRUE;
            if (header->code == LVN_GETDISPINFOA) {
                cell_for_list(reinterpret_cast<NMLVDISPINFOA*>(lparam), column);
                return TRUE;
            }
            if (header->code == LVN_GETDISPINFOW) {
                cell_for_list(reinterpret_cast<NMLVDISPINFOW*>(lparam), column);
                return TRUE;
            }
            if (header->code != NM_CLICK && header->code != NM_RCLICK) return FALSE;
            // The click is handled before the menu opens, so the menu's commands act on the byte
            // under the pointer. A right click on any other column opens no menu.
            const bool byte = click(window, column);
            if (header->code == NM_RCLICK && byte) show_context_menu(window, IDR_MEMORY_CONTEXT, -1, -1, prepare_context_menu);
            return TRUE;
        }
        case WM_VSCROLL:
            if (reinterpret_cast<HWND>(lparam) == GetDlgItem(window, IDC_MEM_SCROLL))
                scroll(window, LOWORD(wparam), HIWORD(wparam));
            return TRUE;
        case WM_SIZE:
            layout(window);
            // fit_width can send WM_SIZE during WM_INITDIALOG, before CreateDialogParamA has
            // returned the handle. The comparison skips the refresh until this window is the one
            // in the table.
            if (debug_windows[WIN_MEM] == window) refresh_debug_windows();  // rows follow the height
            return TRUE;
        case WM_CLOSE:
            // The window is a modeless dialog, so it is closed with DestroyWindow and not
            // EndDialog; the bookkeeping follows in WM_DESTROY.
            DestroyWindow(window);
            return TRUE;
        case WM_DESTROY:
            debug_window_closed(WIN_MEM);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

HWND create_memory_window() {
    return CreateDialogParamA(resource_instance(), MAKEINTRESOURCEA(IDD_MEMORY_WINDOW), nullptr, memory_window_proc, 0);
}

void set_memory_scroll_position() {
    HWND window = debug_windows[WIN_MEM];
    if (window) SetScrollPos(GetDlgItem(window, IDC_MEM_SCROLL), SB_CTL, static_cast<int>(mem_scroll_position()), TRUE);
}

void refresh_memory_window() {
    HWND window = debug_windows[WIN_MEM];
    if (!window) return;
    if (!mem_has_selection) set_edit_text(window, IDC_MEM_MODIFY, "None.");
    const int clicked = mem_clicked_column >= 0 && mem_clicked_column < MEM_COLUMNS ? mem_clicked_column : 0;
    // Read before the loop below changes item counts and selections, since either could lose the
    // row.
    const int remembered = selected_row(list(window, clicked));
    // Counts only the rows that fit completely. The address list can speak for all of them because
    // layout() gives every list the same height.
    int rows = static_cast<int>(SendMessageA(list(window, 0), LVM_GETCOUNTPERPAGE, 0, 0));
    rows = rows < 0 ? 0 : rows > MAX_ROWS ? MAX_ROWS : rows;
    // The texts are made now, while no breakpoint can fire, and handed to the lists when
    // they draw.
    for (int c = 0; c < MEM_COLUMNS; ++c)
        for (int k = 0; k < rows; ++k) mem_cell_text(cells[c][k], MEM_CELL_SIZE, c, mem_row_address(k));
    // Set once the texts are ready and before the lists get their new count, so a list that draws
    // from here on finds each row filled.
    shown_rows = rows;
    for (int c = 0; c < MEM_COLUMNS; ++c) {
        HWND l = list(window, c);
        // Only the clicked column keeps its selected row.
        const int selected = selected_row(l);
        // A row that no longer fits is dropped: with row 5 remembered and only 4 rows left, wanted
        // is -1 and the selection is cleared.
        const int wanted = c == clicked && remembered < rows ? remembered : -1;
        if (selected >= 0 && selected != wanted) ListView_SetItemState(l, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        // The count is sent only when it changes, and LVSICF_NOSCROLL keeps the list from moving
        // its scroll place.
        if (SendMessageA(l, LVM_GETITEMCOUNT, 0, 0) != rows) SendMessageA(l, LVM_SETITEMCOUNT, rows, LVSICF_NOSCROLL);
        if (wanted >= 0 && selected != wanted)
            ListView_SetItemState(l, wanted, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        // The list cannot know that the texts behind its rows have changed, so it is told to draw
        // them again. The background is not erased, which limits flicker.
        InvalidateRect(l, nullptr, FALSE);
    }
}
