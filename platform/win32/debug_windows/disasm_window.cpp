// The disassembly window (template 125): its buttons, list, scroll bar and menu 103,
// the right-click menu on a row, and the small dialogs its menu opens (Input,
// Disassemble To File, Log File Options, Prefs). What the rows say and what the
// commands do is debugger/disasm_view.cpp's; this file moves texts into controls and
// control notifications into those functions.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <cstdio>
#include <cstring>

#include "app/launch.h"
#include "app/settings.h"
#include "core/host.h"
#include "core/history.h"
#include "core/machine.h"
#include "core/startup.h"
#include "cpu/cpu.h"
#include "debugger/breakpoints.h"
#include "debugger/debug_host.h"
#include "debugger/disasm_view.h"
#include "debugger/listing.h"
#include "debugger/format.h"
#include "debugger/reverse.h"
#include "debugger/symbols.h"
#include "debugger/trace.h"
#include "platform/win32/debug_windows/data_window_layout.h"
#include "platform/win32/debug_windows/debug_windows.h"
#include "platform/win32/display.h"
#include "platform/win32/file_dialog.h"
#include "platform/win32/main_window.h"
#include "platform/win32/resource.h"

namespace {

constexpr int TEXT_CHARS = 100;  // the dialogs' typed texts: 99 characters and the end
constexpr int MARGIN = 12;       // pixels between the list, the scroll bar and the window's edges
constexpr unsigned ERROR_BOX = BOX_OK | BOX_EXCLAMATION;

struct Column {
    const char* title;
    int width;
};
constexpr Column COLUMNS[] = {{"Addr", 60}, {"P.Addr", 85}, {"Opcodes", 110}, {"Dis", 160}, {"Extra", 160}};
constexpr int ROW_BITMAPS[] = {IDB_ROW_PLAIN, IDB_ROW_PC, IDB_ROW_BP, IDB_ROW_PC_BP};

HIMAGELIST row_images;
HWND log_options;  // Log File Options, while open
HWND prefs;        // Prefs, while open
HHOOK key_hook;
DisasmView shown;             // the rows in the list
uint16_t remembered_address;  // view_address when the address box got the focus
bool showing_text;            // the program itself is writing into the address box

HWND window() { return debug_windows[WIN_DISASM]; }
HWND item(int id) { return GetDlgItem(window(), id); }

void error_box(const char* format, long code) {
    char text[80];
    std::snprintf(text, sizeof text, format, code);
    host_message_box(text, "...", ERROR_BOX);
}

void enable_menu(HMENU menu, UINT id, bool enabled) {
    EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

// The buttons' and menu 103's greyed and enabled items, changed only where they differ
// from what the window shows (every refresh asks).
DisasmWindowStates states_shown;
bool states_valid;

void show_states() {
    if (!window()) return;
    const DisasmWindowStates s = disasm_window_states(log_options != nullptr, prefs != nullptr);
    if (states_valid && std::memcmp(&s, &states_shown, sizeof s) == 0) return;
    states_shown = s;
    states_valid = true;
    EnableWindow(item(IDC_DISASM_RUN), s.run);
    EnableWindow(item(IDC_DISASM_STOP), s.stop);
    EnableWindow(item(IDC_DISASM_STEP_BACK), s.step_back);
    EnableWindow(item(IDC_DISASM_RUN_BACK), s.run_back);
    EnableWindow(item(IDC_DISASM_ADDRESS), s.address_box);
    HMENU menu = GetMenu(window());
    enable_menu(menu, ID_DISASM_BRAM_ON, s.bram_on);
    enable_menu(menu, ID_DISASM_BRAM_OFF, s.bram_off);
    enable_menu(menu, ID_DISASM_HEX, s.hex);
    enable_menu(menu, ID_DISASM_DECIMAL, s.decimal);
    enable_menu(menu, ID_DISASM_RF_LABELS, s.rf_labels_on);
    enable_menu(menu, ID_DISASM_NO_RF_LABELS, s.rf_labels_off);
    enable_menu(menu, ID_DISASM_SYMBOLS, s.symbols_on);
    enable_menu(menu, ID_DISASM_NO_SYMBOLS, s.symbols_off);
    enable_menu(menu, ID_DISASM_DATA_AS_DB, s.data_as_db);
    enable_menu(menu, ID_DISASM_DATA_AS_CODE, s.data_as_code);
    enable_menu(menu, ID_DISASM_CREATE_LOG, s.create_log);
    enable_menu(menu, ID_DISASM_CLOSE_LOG, s.close_log);
    enable_menu(menu, ID_DISASM_PREFERENCES, s.preferences);
}

// ---- The list ----

void add_columns(HWND list) {
    for (int i = 0; i < 5; ++i) {
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<char*>(COLUMNS[i].title);
        column.cx = COLUMNS[i].width;
        column.iSubItem = i;
        SendMessageA(list, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&column));
    }
}

// The image list of the four row icons; false (after its message box) on a failure.
bool attach_row_images(HWND list) {
    row_images = ImageList_Create(16, 16, ILC_COLOR4, 4, 0);
    if (!row_images) {
        error_box("HIML:TPM Error : %d", static_cast<long>(GetLastError()));
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        HBITMAP bitmap = LoadBitmapA(app_instance, MAKEINTRESOURCEA(ROW_BITMAPS[i]));
        if (!bitmap) {
            char format[32];
            std::snprintf(format, sizeof format, "HBM%d:TPM Error : %%d", i + 1);
            error_box(format, static_cast<long>(GetLastError()));
            return false;
        }
        const int added = ImageList_Add(row_images, bitmap, nullptr);
        DeleteObject(bitmap);
        if (added < 0) {
            error_box("Add:TPM Error : %d", static_cast<long>(GetLastError()));
            return false;
        }
    }
    SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(row_images));
    if (reinterpret_cast<HIMAGELIST>(SendMessageA(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0)) != row_images)
        error_box("No image list attached! : %d", static_cast<long>(GetLastError()));
    return true;
}

// The list holds no texts of its own: it asks for each cell as it paints (a virtual
// list), so a refresh only makes the rows and invalidates the list.
const char* cell_text(const DisasmViewRow& row, int column) {
    switch (column) {
        case 0: return row.addr;
        case 1: return row.paddr;
        case 2: return row.opcodes;
        case 3: return row.dis;
        default: return row.extra;
    }
}

template <typename Item, typename Char>
void give_cell(Item& item, void (*copy)(Char*, const char*, int)) {
    if (item.iItem < 0 || item.iItem >= shown.count) return;
    const DisasmViewRow& row = shown.rows[item.iItem];
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0)
        copy(item.pszText, cell_text(row, item.iSubItem), item.cchTextMax);
    if (item.mask & LVIF_IMAGE) item.iImage = row.image;
}

void copy_narrow(char* out, const char* text, int size) { lstrcpynA(out, text, size); }
void copy_wide(wchar_t* out, const char* text, int size) {
    if (!MultiByteToWideChar(CP_ACP, 0, text, -1, out, size)) out[0] = 0;
}

// The selected row if it holds an instruction, else -1.
int selected_instruction_row() {
    const int row = selected_row(item(IDC_DISASM_LIST));
    return row >= 0 && row < shown.count && shown.rows[row].has_address ? row : -1;
}

// ---- Layout ----

void lay_out() {
    RECT client, bar, list;
    GetClientRect(window(), &client);
    GetWindowRect(item(IDC_DISASM_SCROLL), &bar);
    GetWindowRect(item(IDC_DISASM_LIST), &list);
    MapWindowPoints(nullptr, window(), reinterpret_cast<POINT*>(&bar), 2);
    MapWindowPoints(nullptr, window(), reinterpret_cast<POINT*>(&list), 2);
    const int width = bar.right - bar.left;
    const int right = client.right - MARGIN, bottom = client.bottom - MARGIN;
    MoveWindow(item(IDC_DISASM_SCROLL), right - width, bar.top, width, bottom - bar.top > 0 ? bottom - bar.top : 0, TRUE);
    const int list_width = right - width - list.left, list_height = bottom - list.top;
    MoveWindow(item(IDC_DISASM_LIST), list.left, list.top, list_width > 0 ? list_width : 0,
               list_height > 0 ? list_height : 0, TRUE);
}

// ---- The scroll bar ----

void scroll(WPARAM wparam) {
    DisasmScroll action;
    switch (LOWORD(wparam)) {
        case SB_LINEUP: action = SCROLL_LINE_UP; break;
        case SB_LINEDOWN: action = SCROLL_LINE_DOWN; break;
        case SB_PAGEUP: action = SCROLL_PAGE_UP; break;
        case SB_PAGEDOWN: action = SCROLL_PAGE_DOWN; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: action = SCROLL_THUMB; break;
        default: return;
    }
    const int p = GetScrollPos(item(IDC_DISASM_SCROLL), SB_CTL);
    if (disasm_scroll(action, p, HIWORD(wparam), shown, &view_address)) refresh_debug_windows();
}

// ---- Keys: every key message of the window goes to the main window's handler first ----

bool is_key_message(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

// Key messages go to the control with the focus, and dialog navigation may take them
// before any window procedure sees them: they are taken as they leave the queue.
LRESULT CALLBACK key_hook_proc(int code, WPARAM wparam, LPARAM lparam) {
    const MSG* m = reinterpret_cast<const MSG*>(lparam);
    if (code == HC_ACTION && wparam == PM_REMOVE && window() && is_key_message(m->message) && m->hwnd &&
        (m->hwnd == window() || IsChild(window(), m->hwnd)) && m->wParam != VK_BACK)  // Backspace edits here; it rewinds in the main window
        keyboard_handler(window(), m->message, m->wParam, m->lParam);
    return CallNextHookEx(key_hook, code, wparam, lparam);
}

// ---- The small dialogs ----

// Input (121) and Disassemble To File (122): modal, the texts of their edit boxes kept
// on OK (at most 99 characters each); Cancel and the close box end with 0.
struct TypedTexts {
    int ids[2];  // the edit boxes (0: none)
    char text[2][TEXT_CHARS];
};

INT_PTR CALLBACK texts_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG:
            SetWindowLongPtrA(dialog, DWLP_USER, lparam);
            if (GetDlgItem(dialog, IDC_INPUT_LABEL)) {
                SetDlgItemTextA(dialog, IDC_INPUT_LABEL, "Address? (Physical).");
                SetDlgItemTextA(dialog, IDC_INPUT_EDIT, "0");
            }
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wparam) == IDOK) {
                auto* texts = reinterpret_cast<TypedTexts*>(GetWindowLongPtrA(dialog, DWLP_USER));
                for (int i = 0; i < 2; ++i)
                    if (texts->ids[i]) GetDlgItemTextA(dialog, texts->ids[i], texts->text[i], TEXT_CHARS);
                EndDialog(dialog, 1);
            } else if (LOWORD(wparam) == IDCANCEL) {
                EndDialog(dialog, 0);
            }
            return TRUE;
        default:
            return FALSE;
    }
}

bool ask(int dialog, int first_id, int second_id, TypedTexts* texts) {
    *texts = {};
    texts->ids[0] = first_id;
    texts->ids[1] = second_id;
    return DialogBoxParamA(app_instance, MAKEINTRESOURCEA(dialog), window(), texts_proc, reinterpret_cast<LPARAM>(texts)) == 1;
}

// Log File Options (120): modeless; each check box toggles its option bit at once.
struct LogBox {
    int id;
    uint8_t bit;
};
constexpr LogBox LOG_BOXES[] = {{IDC_LOG_ALL, TRACE_ALL}, {IDC_LOG_CALLS, TRACE_CALLS}, {IDC_LOG_DMA, TRACE_DMA},
                                {IDC_LOG_INTERRUPTS, TRACE_INT}, {IDC_LOG_UART, TRACE_UART}};

// Log File Options and Prefs go away by their buttons, their close box, the closing of
// this window or the main window's shutdown; the items that open them come back.
void close_modeless(HWND* dialog) {
    if (*dialog) DestroyWindow(*dialog);
    *dialog = nullptr;
    show_states();
}
void close_log_options() { close_modeless(&log_options); }

INT_PTR CALLBACK log_options_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            for (const LogBox& b : LOG_BOXES)
                CheckDlgButton(dialog, b.id, (trace_options & b.bit) ? BST_CHECKED : BST_UNCHECKED);
            return TRUE;
        case WM_COMMAND:
            for (const LogBox& b : LOG_BOXES)
                if (LOWORD(wparam) == b.id && HIWORD(wparam) == BN_CLICKED) trace_options ^= b.bit;
            if (LOWORD(wparam) == IDOK) {
                char name[FILE_NAME_CHARS];
                if (!(trace_options & (TRACE_ALL | TRACE_CALLS | TRACE_DMA | TRACE_INT | TRACE_UART))) return TRUE;
                if (!save_file_dialog(dialog, name, "Log files (*.log)\0*.log\0", "LOG")) return TRUE;
                if (debugger_open_log(name)) close_log_options();
            } else if (LOWORD(wparam) == IDCANCEL) {
                close_log_options();
            }
            return TRUE;
        case WM_CLOSE:
            close_log_options();
            return TRUE;
        default:
            return FALSE;
    }
}

// Prefs (126): modeless; every click takes effect at once and nothing is undone.
constexpr int GRAB_BUTTONS[3] = {IDC_PREFS_GRAB_OFF, IDC_PREFS_GRAB_SINGLE, IDC_PREFS_GRAB_MOVIE};

void close_prefs() { close_modeless(&prefs); }

INT_PTR CALLBACK prefs_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            CheckDlgButton(dialog, IDC_PREFS_WRITE_ROM, mbox_wrrom ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(dialog, IDC_PREFS_NO_ROM, mbox_nerom ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(dialog, IDC_PREFS_ILLEGAL, mbox_illegalinst ? BST_CHECKED : BST_UNCHECKED);
            if (pcx_grab_mode < 3) CheckDlgButton(dialog, GRAB_BUTTONS[pcx_grab_mode], BST_CHECKED);
            return TRUE;
        case WM_COMMAND:
            if (HIWORD(wparam) != BN_CLICKED) return TRUE;
            switch (LOWORD(wparam)) {
                case IDC_PREFS_WRITE_ROM: mbox_wrrom = !mbox_wrrom; break;
                case IDC_PREFS_NO_ROM: mbox_nerom = !mbox_nerom; break;
                case IDC_PREFS_ILLEGAL: mbox_illegalinst = !mbox_illegalinst; break;
                case IDC_PREFS_GRAB_OFF: pcx_grab_mode = 0; break;
                case IDC_PREFS_GRAB_SINGLE: pcx_grab_mode = 1; break;
                case IDC_PREFS_GRAB_MOVIE: pcx_grab_mode = 2; break;
                case IDOK:
                case IDCANCEL: close_prefs(); break;
                default: break;
            }
            if (LOWORD(wparam) == IDC_PREFS_WRITE_ROM) update_step_hooks();  // the ROM-write test is a hook
            return TRUE;
        case WM_CLOSE:
            close_prefs();
            return TRUE;
        default:
            return FALSE;
    }
}

// ---- Menu 103 ----

void load_image(bool hex) {
    char name[FILE_NAME_CHARS];
    TypedTexts offset;
    if (!open_file_dialog(window(), name, hex ? "HEX files (*.HEX)\0*.HEX\0" : "BIN files (*.BIN)\0*.BIN\0",
                          hex ? "HEX" : "BIN"))
        return;
    if (!ask(IDD_INPUT, IDC_INPUT_EDIT, 0, &offset)) return;
    if (hex) debugger_load_hex(name, offset.text[0]);
    else debugger_load_bin(name, offset.text[0]);
}

void load_script() {
    char name[FILE_NAME_CHARS];
    if (open_file_dialog(window(), name, "CMC files (*.CMC)\0*.CMC\0", "CMC")) debugger_load_script(name);
}

void disasm_to_file() {
    TypedTexts range;
    char name[FILE_NAME_CHARS];
    if (!ask(IDD_DISASM_TO_FILE, IDC_TO_FILE_START, IDC_TO_FILE_END, &range)) return;
    if (save_file_dialog(window(), name, "TXT files (*.TXT)\0*.TXT\0", "TXT", "disasm.txt"))
        debugger_disasm_to_file(name, range.text[0], range.text[1]);
}

void copy_to_clipboard() {
    if (!OpenClipboard(window())) return;
    EmptyClipboard();
    release_clipboard_block();  // a block the clipboard never took
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, CLIPBOARD_BLOCK_SIZE);
    if (!block) {
        host_message_box("Can't alloc Clipboard mem!", "...", ERROR_BOX);
        CloseClipboard();
        return;
    }
    clipboard_block = block;
    char* text = static_cast<char*>(GlobalLock(block));
    if (!text) {
        host_message_box("NULL lpBuf", "...", ERROR_BOX);
        CloseClipboard();
        return;
    }
    clipboard_text(shown, text, CLIPBOARD_BLOCK_SIZE);
    GlobalUnlock(block);
    // From here on the clipboard owns the block; only one it refused is still ours.
    if (SetClipboardData(CF_TEXT, block)) clipboard_block = nullptr;
    CloseClipboard();
}

void open_modeless(HWND* dialog, int id, DLGPROC proc) {
    if (*dialog) return;
    *dialog = CreateDialogParamA(app_instance, MAKEINTRESOURCEA(id), window(), proc, 0);
    if (*dialog) ShowWindow(*dialog, SW_SHOWNORMAL);
    show_states();
}

void menu_command(UINT id) {
    switch (id) {
        case ID_DISASM_LOAD_BIN: load_image(false); break;
        case ID_DISASM_LOAD_HEX: load_image(true); break;
        case ID_DISASM_FULL_KERNEL: load_full_kernel(); break;
        case ID_DISASM_TEST_KERNEL: load_test_kernel(); break;
        case ID_DISASM_LOAD_SCRIPT: load_script(); break;
        case ID_DISASM_CREATE_LOG: open_modeless(&log_options, IDD_LOG_OPTIONS, log_options_proc); break;
        case ID_DISASM_CLOSE_LOG:
            close_trace();
            show_states();
            break;
        case ID_DISASM_TO_FILE: disasm_to_file(); break;
        case ID_DISASM_COPY: copy_to_clipboard(); break;
        case ID_DISASM_HEX: hex_display = true; refresh_debug_windows(); break;
        case ID_DISASM_DECIMAL: hex_display = false; refresh_debug_windows(); break;
        case ID_DISASM_RF_LABELS: rf_labels = true; refresh_debug_windows(); break;
        case ID_DISASM_NO_RF_LABELS: rf_labels = false; refresh_debug_windows(); break;
        case ID_DISASM_BRAM_ON:
            history_machine_changed();
            bram_enabled = true;
            remap_bram();
            refresh_debug_windows();
            break;
        case ID_DISASM_BRAM_OFF: history_machine_changed(); bram_enabled = false; refresh_debug_windows(); break;
        case ID_DISASM_SYMBOLS: use_symbols = true; refresh_debug_windows(); break;
        case ID_DISASM_NO_SYMBOLS: use_symbols = false; refresh_debug_windows(); break;
        case ID_DISASM_DATA_AS_DB: disasm_data_as_db = true; refresh_debug_windows(); break;
        case ID_DISASM_DATA_AS_CODE: disasm_data_as_db = false; refresh_debug_windows(); break;
        case ID_DISASM_PREFERENCES: open_modeless(&prefs, IDD_PREFS, prefs_proc); break;
        default: break;
    }
}

// ---- Buttons, the address box and the context menu ----

void show_running() {
    states_valid = false;  // set here by hand, ahead of the next refresh
    EnableWindow(item(IDC_DISASM_RUN), FALSE);
    EnableWindow(item(IDC_DISASM_STOP), TRUE);
    EnableWindow(item(IDC_DISASM_STEP_BACK), FALSE);
    EnableWindow(item(IDC_DISASM_RUN_BACK), FALSE);
    if (main_window) SetFocus(main_window);
}

// Step Back and Run Back move the stopped machine through its history; the main window
// shows the picture of where it now stands. A box tells when there is nothing to go back in.
void go_back(ReverseStop (*command)()) {
    const ReverseStop stop = command();
    if (!stop.ok) {
        host_message_box(stop.error.c_str(), "...", BOX_OK | BOX_EXCLAMATION);
        return;
    }
    host_show_stop();
    update_screen();
}

ReverseStop step_back_once() { return reverse_step(1); }

void control_command(UINT id, UINT code) {
    switch (id) {
        case IDC_DISASM_STEP: debugger_step(); break;
        case IDC_DISASM_STEP_BACK: go_back(step_back_once); break;
        case IDC_DISASM_RUN_BACK: go_back(reverse_continue); break;
        case IDC_DISASM_STEP_OVER: {
            const bool over = step_over_wanted();
            debugger_step_over();
            if (over) show_running();
            break;
        }
        case IDC_DISASM_RUN:
            debugger_run();
            show_running();
            break;
        case IDC_DISASM_STOP:
            debugger_stop();
            states_valid = false;
            EnableWindow(item(IDC_DISASM_RUN), TRUE);
            EnableWindow(item(IDC_DISASM_STOP), FALSE);
            break;
        case IDC_DISASM_RESET: debugger_reset(); break;
        case IDC_DISASM_VIEW_PC:
            view_pc = IsDlgButtonChecked(window(), IDC_DISASM_VIEW_PC) == BST_CHECKED;
            states_valid = false;
            EnableWindow(item(IDC_DISASM_ADDRESS), !view_pc);
            if (view_pc) refresh_debug_windows();
            break;
        case IDC_DISASM_ADDRESS:
            if (code == EN_SETFOCUS) remembered_address = view_address;
            if (code == EN_CHANGE && !showing_text) {
                char text[TEXT_CHARS];
                GetDlgItemTextA(window(), IDC_DISASM_ADDRESS, text, TEXT_CHARS);
                view_address = typed_view_address(text, remembered_address);
                refresh_debug_windows();
            }
            break;
        case ID_CONTEXT_SET_PC:
        case ID_CONTEXT_ADD_BP:
        case ID_CONTEXT_REMOVE_BP: {
            const int row = selected_instruction_row();
            if (row < 0) break;
            const uint16_t a = shown.rows[row].address;
            if (id == ID_CONTEXT_SET_PC) context_set_pc(a);
            else if (id == ID_CONTEXT_ADD_BP) context_add_breakpoint(a);
            else context_remove_breakpoint(a);
            break;
        }
        default: menu_command(id); break;
    }
}

void context_menu() {
    const int row = selected_instruction_row();
    if (row < 0) return;
    HMENU menu = LoadMenuA(app_instance, MAKEINTRESOURCEA(IDR_DISASM_CONTEXT));
    HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
    if (!popup) {
        error_box("GetSubMenu Error : %d", static_cast<long>(GetLastError()));
        if (menu) DestroyMenu(menu);
        return;
    }
    set_context_menu_states(popup, shown.rows[row].address);
    POINT at;
    GetCursorPos(&at);
    if (!TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, window(), nullptr))
        error_box("TPM Error : %d", static_cast<long>(GetLastError()));
    DestroyMenu(menu);
}

// ---- The window ----

void set_up(HWND dialog) {
    // Refreshes and state changes look the window up through debug_windows.
    debug_windows[WIN_DISASM] = dialog;
    HWND list = GetDlgItem(dialog, IDC_DISASM_LIST);
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    SetScrollRange(GetDlgItem(dialog, IDC_DISASM_SCROLL), SB_CTL, 0, DISASM_SCROLL_RANGE, FALSE);
    add_columns(list);
    CheckDlgButton(dialog, IDC_DISASM_VIEW_PC, view_pc ? BST_CHECKED : BST_UNCHECKED);
    states_valid = false;
    key_hook = SetWindowsHookExA(WH_GETMESSAGE, key_hook_proc, nullptr, GetCurrentThreadId());
    if (attach_row_images(list)) show_states();
}

void closing() {
    close_log_options();
    close_trace();
    // A machine stopped in the debugger runs on. Setting run_permission alone would let
    // it run one instruction and stop again, with no window left to go on from.
    debugger_run();
    if (key_hook) UnhookWindowsHookEx(key_hook);
    key_hook = nullptr;
    debug_window_closed(WIN_DISASM);
    if (row_images && !ImageList_Destroy(row_images)) error_box("Del:TPM Error : %d", static_cast<long>(GetLastError()));
    row_images = nullptr;
    shown.count = 0;
}

INT_PTR CALLBACK disasm_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    release_input_on_leaving(message, wparam);  // the buttons its keys hold
    switch (message) {
        case WM_INITDIALOG:
            set_up(dialog);
            return TRUE;
        case WM_COMMAND:
            control_command(LOWORD(wparam), HIWORD(wparam));
            return TRUE;
        case WM_NOTIFY: {
            const NMHDR* note = reinterpret_cast<const NMHDR*>(lparam);
            if (note->idFrom != IDC_DISASM_LIST) return TRUE;
            if (draw_selection_always(dialog, lparam)) return TRUE;
            if (note->code == NM_RCLICK) context_menu();
            if (note->code == LVN_GETDISPINFOA) give_cell(reinterpret_cast<NMLVDISPINFOA*>(lparam)->item, copy_narrow);
            if (note->code == LVN_GETDISPINFOW) give_cell(reinterpret_cast<NMLVDISPINFOW*>(lparam)->item, copy_wide);
            return TRUE;
        }
        case WM_VSCROLL:
            if (reinterpret_cast<HWND>(lparam) == GetDlgItem(dialog, IDC_DISASM_SCROLL)) scroll(wparam);
            return TRUE;
        case WM_SIZE:
            if (window() == dialog && wparam != SIZE_MINIMIZED) {
                lay_out();
                refresh_debug_windows();
            }
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(dialog);
            return TRUE;
        case WM_DESTROY:
            if (window() == dialog) closing();
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

HWND create_disasm_window() {
    HWND dialog = CreateDialogParamA(app_instance, MAKEINTRESOURCEA(IDD_DISASM_WINDOW), nullptr, disasm_proc, 0);
    if (!dialog) error_box("TPM Error : %d", static_cast<long>(CommDlgExtendedError()));
    return dialog;
}

void refresh_disasm_window() {
    if (!window()) return;
    show_states();
    HWND list = item(IDC_DISASM_LIST);
    // New rows: none is selected, as if the list had been filled afresh.
    LVITEMA unselect = {};
    unselect.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&unselect));
    const int fit = static_cast<int>(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0));
    build_disasm_view(view_address, fit, shown);
    SendMessageA(list, LVM_SETITEMCOUNT, shown.count, LVSICF_NOSCROLL);
    InvalidateRect(list, nullptr, FALSE);
}

void set_context_menu_states(HMENU popup, uint16_t address) {
    const bool has = row_has_breakpoint(address);
    enable_menu(popup, ID_CONTEXT_ADD_BP, !has);
    enable_menu(popup, ID_CONTEXT_REMOVE_BP, has);
}

void destroy_prefs_dialog() { close_prefs(); }

void show_in_disasm_edit_box(const char* text) {
    if (!window()) return;
    // Shown for reading: the box's own change handling does not take it as an address.
    showing_text = true;
    SetDlgItemTextA(window(), IDC_DISASM_ADDRESS, text);
    showing_text = false;
}
