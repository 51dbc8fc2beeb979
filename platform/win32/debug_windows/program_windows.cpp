// The windows that follow the program (Window menu): the Call Stack window (list view
// 1100: function, symbol, call site; innermost first), whose double click shows the
// function in the disassembly window, and the Profiler window (Start/Stop 1101, Reset
// 1102, the code/data log 1103-1105, the table 1107 sortable by each column). Both are
// refreshed at every stop; zentrix.ini does not keep them. The program's calls are
// followed while the Call Stack window is open or the profiler runs.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "debugger/call_stack.h"
#include "debugger/code_data_log.h"
#include "debugger/disasm_view.h"
#include "debugger/format.h"
#include "debugger/profiler.h"
#include "platform/win32/debug_windows/data_window_layout.h"
#include "platform/win32/debug_windows/debug_windows.h"
#include "platform/win32/file_dialog.h"
#include "platform/win32/resource.h"

// Null while the window is closed. create_dialog fills it, WM_DESTROY clears it, and the refresh
// functions use it to tell whether there is anything to update; the same holds for
// profiler_window.
HWND call_stack_window;
HWND profiler_window;

namespace {

// Pairs of a label and a pattern, each ended by a null. The list itself ends with an empty string,
// made by the last written null and the one the compiler adds to the literal.
const char* const CDL_FILTER = "Code/Data Log (*.cdl)\0*.cdl\0All Files (*.*)\0*.*\0";

void add_column(HWND list, int index, const char* title, int width, bool right = false) {
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    column.fmt = right ? LVCFMT_RIGHT : LVCFMT_LEFT;
    column.cx = width;
    // The structure wants a writable pointer because it also serves for reading; inserting a
    // column only reads the text.
    column.pszText = const_cast<char*>(title);
    SendMessageA(list, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&column));
}

// Narrows the columns in proportion, when they are wider than the list leaves room for
// beside a vertical scroll bar, so that every one shows at the window's opening size; a
// window made narrower still scrolls the list sideways.
void fit_columns(HWND list, int* widths, int count) {
    RECT client{};
    GetClientRect(list, &client);
    // The room for the scroll bar is taken off even when none shows, so one that appears later
    // does not push the last column out of sight.
    const int room = client.right - GetSystemMetrics(SM_CXVSCROLL);
    int total = 0;
    for (int c = 0; c < count; ++c) total += widths[c];
    if (room <= 0 || total <= room) return;
    // Multiplying first keeps the proportion in whole numbers. With the profiler's 520 pixels and
    // room for 400, 120 becomes 120 * 400 / 520 = 92, 80 becomes 61 and 60 becomes 46. Rounding
    // down means the sum, here 398, cannot exceed the room.
    for (int c = 0; c < count; ++c) widths[c] = widths[c] * room / total;
}

// Column 0 inserts the row and the others set a text in it, so column 0 must come first for each
// row, and rows must come in ascending order.
void set_text(HWND list, int row, int column, const std::string& text) {
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.iSubItem = column;
    item.pszText = const_cast<char*>(text.c_str());
    if (column == 0) SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    else SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
}

// Fills a list view from rows of texts, keeping its scroll place and selection.
void fill_list(HWND list, const std::vector<std::vector<std::string>>& rows) {
    // The selection is remembered as a row number, not by content: after a new sort the same line
    // is selected, though it may show another function.
    const int selected = selected_row(list);
    // Drawing is off while the rows are removed and inserted again, so the list does not flicker.
    // It must be switched on again below, or the list would stay frozen.
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) set_text(list, static_cast<int>(r), static_cast<int>(c), rows[r][c]);
    // When the new table is shorter than the remembered row, nothing is selected.
    if (selected >= 0 && selected < static_cast<int>(rows.size()))
        ListView_SetItemState(list, selected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// The text is copied into the returned string while the local buffer still exists, so the result
// can be kept.
std::string word_text(unsigned v) {
    char text[12];
    return format_word(text, v);
}

// ---- Call Stack ----

// The frames innermost first, as the list shows them.
std::vector<CallFrame> frames_shown() {
    std::vector<CallFrame> frames(call_frames().rbegin(), call_frames().rend());
    return frames;
}

// A double click on a frame: the disassembly window shows its function.
void show_frame(int row) {
    const std::vector<CallFrame> frames = frames_shown();
    // A double click on the empty part of the list reports row -1. The upper bound matters because
    // the frames are fetched anew here and may be fewer than the list shows.
    if (row < 0 || row >= static_cast<int>(frames.size())) return;
    // The target is set before the window is opened and refreshed, so the disassembly window
    // already finds the function's address and no longer follows the program counter.
    view_pc = false;
    view_address = frames[static_cast<std::size_t>(row)].function;
    open_debug_window(WIN_DISASM);
    refresh_debug_windows();
}

INT_PTR CALLBACK call_stack_proc(HWND window, UINT message, WPARAM, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG: {
            HWND list = GetDlgItem(window, IDC_CALLS_LIST);
            // A mask of 0 applies the whole style value, so a click in any column selects the row.
            SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
            add_column(list, 0, "Function", 70);
            add_column(list, 1, "Symbol", 120);
            add_column(list, 2, "Call Site", 90);
            return TRUE;
        }
        case WM_NOTIFY: {
            const NMHDR* h = reinterpret_cast<NMHDR*>(lparam);
            if (h->idFrom != IDC_CALLS_LIST) return FALSE;
            if (h->code == NM_DBLCLK) {
                show_frame(reinterpret_cast<const NMITEMACTIVATE*>(lparam)->iItem);
                return TRUE;
            }
            return draw_selection_always(window, lparam);
        }
        case WM_SIZE:
            stretch_to_margin(window, IDC_CALLS_LIST);
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(window);
            return TRUE;
        case WM_DESTROY:
            // With the handle cleared, refresh_call_stack_window does nothing until the window is
            // created again. The line below undoes the request made in create_call_stack_window,
            // so the window stops asking for calls to be followed.
            call_stack_window = nullptr;
            follow_program(FOLLOW_CALL_STACK, false);
            return TRUE;
        default:
            return FALSE;
    }
}

// ---- Profiler ----

// The table's columns, and the column it is sorted by (the most first, or the least
// first after a second click).
enum Column { COL_FUNCTION, COL_ADDRESS, COL_CALLS, COL_EXCLUSIVE, COL_INCLUSIVE, COL_MIN, COL_MAX, COLUMN_COUNT };
int sort_column = COL_INCLUSIVE;
bool sort_descending = true;

bool row_before(const ProfileRow& a, const ProfileRow& b) {
    // Both directions use a strict comparison, as std::stable_sort requires: equal values are "not
    // before" either way.
    const auto order = [](auto x, auto y) { return sort_descending ? x > y : x < y; };
    switch (sort_column) {
        case COL_FUNCTION: return sort_descending ? a.name < b.name : a.name > b.name;
        // The root row has no address to show and counts as -1, so it comes before address 0 in
        // ascending order and after it in descending order.
        case COL_ADDRESS: return order(a.root ? -1 : int(a.key), b.root ? -1 : int(b.key));
        case COL_CALLS: return order(a.calls, b.calls);
        case COL_EXCLUSIVE: return order(a.exclusive, b.exclusive);
        // A function with no finished call shows "-" in this column and is sorted as 0, whatever
        // its min field holds.
        case COL_MIN: return order(a.has_calls_ended ? a.min : 0, b.has_calls_ended ? b.min : 0);
        case COL_MAX: return order(a.max, b.max);
        default: return order(a.inclusive, b.inclusive);
    }
}

// Both controls are set from the actual state and not from the last click, so they also follow
// changes made elsewhere, such as the log being switched on by loading a file.
void refresh_profiler_controls() {
    SetDlgItemTextA(profiler_window, IDC_PROFILE_START, profiling() ? "Stop" : "Start");
    CheckDlgButton(profiler_window, IDC_PROFILE_LOG, code_data_log_on() ? BST_CHECKED : BST_UNCHECKED);
}

// Saves or loads the code/data log, asking for the name first. Cancelling the file dialog changes
// nothing.
void profile_log_file(bool save) {
    char name[FILE_NAME_CHARS];
    if (save) {
        if (!save_file_dialog(profiler_window, name, CDL_FILTER, "cdl", "zentrix.cdl")) return;
        if (!save_code_data_log(name)) MessageBoxA(profiler_window, "Couldn't write the code/data log.", "Error", MB_ICONEXCLAMATION);
        return;
    }
    if (!open_file_dialog(profiler_window, name, CDL_FILTER, "cdl")) return;
    // The file is merged into the log. If that fails, the function returns before the log is
    // switched on.
    if (!merge_code_data_log(name)) {
        MessageBoxA(profiler_window, "Not a code/data log.", "Error", MB_ICONEXCLAMATION);
        return;
    }
    set_code_data_log(true);
    refresh_debug_windows();
}

INT_PTR CALLBACK profiler_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG: {
            HWND list = GetDlgItem(window, IDC_PROFILE_LIST);
            SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT);
            const char* const titles[COLUMN_COUNT] = {"Function", "Address", "Calls", "Exclusive", "Inclusive", "Min", "Max"};
            int widths[COLUMN_COUNT] = {120, 60, 60, 80, 80, 60, 60};
            fit_columns(list, widths, COLUMN_COUNT);
            // This runs after fit_columns, which has changed the widths in place.
            for (int c = 0; c < COLUMN_COUNT; ++c) add_column(list, c, titles[c], widths[c], c >= COL_CALLS);
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wparam)) {
                case IDC_PROFILE_START:
                    if (profiling()) profile_stop();
                    else profile_start();
                    break;
                case IDC_PROFILE_RESET: profile_reset(); break;
                case IDC_PROFILE_LOG: set_code_data_log(IsDlgButtonChecked(window, IDC_PROFILE_LOG) == BST_CHECKED); break;
                case IDC_PROFILE_SAVE_LOG: profile_log_file(true); break;
                case IDC_PROFILE_LOAD_LOG: profile_log_file(false); break;
                default: return FALSE;
            }
            // Runs after each of the five commands, even a cancelled file dialog, so the button,
            // the check box and the table show the state that resulted.
            refresh_profiler_window();
            return TRUE;
        case WM_NOTIFY: {
            const NMHDR* h = reinterpret_cast<NMHDR*>(lparam);
            if (h->idFrom != IDC_PROFILE_LIST) return FALSE;
            if (h->code == LVN_COLUMNCLICK) {
                const int column = reinterpret_cast<const NMLISTVIEW*>(lparam)->iSubItem;
                // A click on the current column turns the order round; a click on another number
                // column starts with the largest first. From the initial Inclusive order, one
                // click on Calls gives the most calls first and a second click the fewest.
                sort_descending = column == sort_column ? !sort_descending : column != COL_FUNCTION;
                sort_column = column;
                // row_before reads the two sort variables, so they are set before the table is
                // built again.
                refresh_profiler_window();
                return TRUE;
            }
            return draw_selection_always(window, lparam);
        }
        case WM_SIZE:
            stretch_to_margin(window, IDC_PROFILE_LIST);
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(window);
            return TRUE;
        case WM_DESTROY:
            // Closing the window only drops the handle. The profiler is not stopped here, and a
            // window opened later shows its state again.
            profiler_window = nullptr;
            return TRUE;
        default:
            return FALSE;
    }
}

// Creates the dialog once and returns the existing one after that. The handle is stored only when
// CreateDialogParamA returns, so it is still null during WM_INITDIALOG; the first filling is
// therefore left to the callers.
HWND create_dialog(HWND& window, int id, DLGPROC proc) {
    if (!window) window = CreateDialogParamA(resource_instance(), MAKEINTRESOURCEA(id), nullptr, proc, 0);
    return window;
}

void show(HWND window) {
    // The handle is null when the dialog could not be created.
    if (!window) return;
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
}

}  // namespace

HWND create_call_stack_window() {
    if (!create_dialog(call_stack_window, IDD_CALL_STACK_WINDOW, call_stack_proc)) return nullptr;
    // Asked for only once the window exists, since WM_DESTROY is what withdraws it. A failed
    // creation thus leaves nothing switched on.
    follow_program(FOLLOW_CALL_STACK, true);
    refresh_call_stack_window();
    return call_stack_window;
}

HWND create_profiler_window() {
    if (!create_dialog(profiler_window, IDD_PROFILER_WINDOW, profiler_proc)) return nullptr;
    refresh_profiler_window();
    return profiler_window;
}

void open_call_stack_window() { show(create_call_stack_window()); }
void open_profiler_window() { show(create_profiler_window()); }

void refresh_call_stack_window() {
    if (!call_stack_window) return;
    std::vector<std::vector<std::string>> rows;
    for (const CallFrame& f : frames_shown()) {
        const std::string symbol = code_symbol(f.code, f.function);
        std::string site = word_text(f.call_site);
        // A negative number marks an ordinary call, which shows just its call site. A frame
        // entered through interrupt 2 shows "INT 2 at " and the address instead.
        if (f.interrupt >= 0) site = std::string("INT ") + std::to_string(f.interrupt) + " at " + site;
        rows.push_back({word_text(f.function), symbol, site});
    }
    fill_list(GetDlgItem(call_stack_window, IDC_CALLS_LIST), rows);
}

void refresh_profiler_window() {
    if (!profiler_window) return;
    refresh_profiler_controls();
    ProfileReport report = profile_report();
    // A stable sort keeps rows with equal values in the order of the report, so they do not change
    // places from one refresh to the next.
    std::stable_sort(report.rows.begin(), report.rows.end(), row_before);
    std::vector<std::vector<std::string>> rows;
    for (const ProfileRow& r : report.rows) {
        const auto number = [](uint64_t v) { return std::to_string(v); };
        // A dash stands for a value that does not exist: the root's address, the root's calls
        // while there are none, and the shortest and longest call until one has ended.
        rows.push_back({r.name, r.root ? std::string("-") : word_text(r.address), r.root && !r.calls ? "-" : number(r.calls),
                        number(r.exclusive), number(r.inclusive), r.has_calls_ended ? number(r.min) : "-",
                        r.has_calls_ended ? number(r.max) : "-"});
    }
    char total[96];
    // One frame is counted as 83316 cycles, so a total of 124974 shows as 1.50 frames.
    std::snprintf(total, sizeof total, "%llu cycles profiled (%.2f frames)%s",
                  static_cast<unsigned long long>(report.total), double(report.total) / 83316.0,
                  profiling() ? ", profiling" : "");
    SetDlgItemTextA(profiler_window, IDC_PROFILE_TOTAL, total);
    fill_list(GetDlgItem(profiler_window, IDC_PROFILE_LIST), rows);
}

void refresh_program_windows() {
    refresh_call_stack_window();
    refresh_profiler_window();
}

void destroy_program_windows() {
    // DestroyWindow sends WM_DESTROY before it returns, so the handle is already null afterwards
    // and a second call of this function does nothing.
    if (call_stack_window) DestroyWindow(call_stack_window);
    if (profiler_window) DestroyWindow(profiler_window);
}
