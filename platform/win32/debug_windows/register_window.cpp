// The register window (template 105): the 128 registers in list box 1035, the flags and
// SYS in static 1036, a value box 1072 that writes the selected register as it is typed,
// and the context menu 106 (Inc, Dec, Watch, Add BP).
#include <windows.h>

#include "debugger/breakpoints.h"
#include "platform/win32/debug_windows/cond_bp_dialog.h"
#include "platform/win32/debug_windows/context_menu.h"
#include "platform/win32/debug_windows/data_window_layout.h"
#include "platform/win32/debug_windows/debug_windows.h"
#include "debugger/register_view.h"
#include "platform/win32/resource.h"

namespace {

// A COLORREF holds blue, green and red from the high byte to the low one, so this sets green and
// red in full.
constexpr COLORREF STATIC_TEXT_COLOUR = 0x0000FFFF;  // yellow
constexpr int LINE_SIZE = 64;
constexpr int TEXT_SIZE = 64;  // typed numbers longer than this are cut here

// Taken in value_box at EN_SETFOCUS and handed to register_edit with each change of the text, so a
// whole edit refers to one starting value and not to the one just typed.
uint8_t remembered_value;  // the selected register when the value box got the focus
HFONT list_font;           // fixed pitch, so that the right-aligned names line up

// The line number in the list is the register number. The result is -1 when nothing is selected,
// and the callers must test for it before they narrow it to uint8_t.
int selected_register(HWND window) {
    const LRESULT i = SendDlgItemMessageA(window, IDC_REG_LIST, LB_GETCURSEL, 0, 0);
    return i == LB_ERR || i < 0 || i >= static_cast<LRESULT>(REGISTER_LINES) ? -1 : static_cast<int>(i);
}

void show_selected_value(HWND window) {
    const int r = selected_register(window);
    if (r < 0) return;
    char text[12];
    register_value_text(text, static_cast<uint8_t>(r));
    // set_edit_text is the path for texts from the program; value_box ignores changes while
    // program_is_typing is set, so showing a value does not write it back.
    set_edit_text(window, IDC_REG_EDIT, text);
}

void value_box(HWND window, WORD code) {
    const int r = selected_register(window);
    // Without a selected register there is nothing to write to, so what is typed is ignored.
    if (r < 0) return;
    if (code == EN_SETFOCUS) {
        remembered_value = register_quiet_value(static_cast<uint8_t>(r));
    } else if (code == EN_CHANGE && !program_is_typing) {
        char text[TEXT_SIZE] = {};
        GetDlgItemTextA(window, IDC_REG_EDIT, text, TEXT_SIZE);
        register_edit(static_cast<uint8_t>(r), text, remembered_value);
        refresh_debug_windows();
    }
}

void command(HWND window, WORD id) {
    const int r = selected_register(window);
    if (r < 0) return;  // every command acts on the selected line
    switch (id) {
        case ID_REG_INC: register_step(static_cast<uint8_t>(r), +1); break;
        case ID_REG_DEC: register_step(static_cast<uint8_t>(r), -1); break;
        case ID_REG_WATCH: add_watch(WATCH_REG, static_cast<uint32_t>(r)); break;
        // Returns without a refresh, since opening the dialog does not change a register; the
        // other three commands go on to refresh the windows.
        case ID_REG_ADD_BP: open_cond_bp_dialog(register_bp_request(static_cast<uint8_t>(r))); return;
        default: return;
    }
    refresh_debug_windows();
}

INT_PTR CALLBACK register_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG: {
            HWND list = GetDlgItem(window, IDC_REG_LIST);
            // The font is created on the first opening and kept for later ones, since WM_DESTROY
            // does not delete it. If it cannot be created, the list keeps its default font and the
            // next opening tries again.
            if (!list_font)
                list_font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New");
            if (list_font) SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(list_font), FALSE);
            // One empty line for each register gives the list its full length at once;
            // refresh_register_window puts the texts in.
            for (unsigned r = 0; r < REGISTER_LINES; ++r) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(""));
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wparam)) {
                case IDC_REG_LIST: show_selected_value(window); return TRUE;  // any notification of the list
                case IDC_REG_EDIT: value_box(window, HIWORD(wparam)); return TRUE;
                case ID_REG_INC: case ID_REG_DEC: case ID_REG_WATCH: case ID_REG_ADD_BP:
                    command(window, LOWORD(wparam));
                    return TRUE;
                default: return FALSE;
            }
        case WM_CONTEXTMENU:
            // The handler checks for a selected line because each command of the menu acts on it.
            // The casts to short keep the sign of the coordinates: they are negative on a monitor
            // left of or above the main one, and both -1 when the menu is opened from the
            // keyboard.
            if (reinterpret_cast<HWND>(wparam) == GetDlgItem(window, IDC_REG_LIST) && selected_register(window) >= 0)
                show_context_menu(window, IDR_REGISTER_MENU, static_cast<short>(LOWORD(lparam)),
                                  static_cast<short>(HIWORD(lparam)));
            return TRUE;
        case WM_CTLCOLORSTATIC:
            SetTextColor(reinterpret_cast<HDC>(wparam), STATIC_TEXT_COLOUR);
            // The background behind the letters must match the brush returned below, or the text
            // would stand in a box of another colour. The brush belongs to the system and must not
            // be deleted.
            SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
        case WM_SIZE:
            stretch_to_margin(window, IDC_REG_LIST, false);
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(window);
            return TRUE;
        case WM_DESTROY:
            // The list is emptied before the window is reported closed.
            SendDlgItemMessageA(window, IDC_REG_LIST, LB_RESETCONTENT, 0, 0);
            debug_window_closed(WIN_REG);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

HWND create_register_window() {
    return CreateDialogParamA(resource_instance(), MAKEINTRESOURCEA(IDD_REGISTER_WINDOW), nullptr,
                              register_window_proc, 0);
}

void refresh_register_window() {
    HWND window = debug_windows[WIN_REG];
    if (!window) return;
    // The lambda makes the text of one line on demand, in the size refill_list_box gives it. It
    // captures nothing; the line number it receives is the register number.
    refill_list_box(GetDlgItem(window, IDC_REG_LIST), REGISTER_LINES,
                    [](unsigned r, char* out, std::size_t size) { register_line_text(out, size, static_cast<uint8_t>(r)); },
                    false);
    char flags[LINE_SIZE];
    register_flags_text(flags, sizeof flags);
    SetDlgItemTextA(window, IDC_REG_FLAGS, flags);
}
