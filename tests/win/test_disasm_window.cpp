// The disassembly window as a user debugs with it: a small program loaded by a command
// file with its symbols, the window opened, breakpoints from the context menu, Run,
// Stop!, Step and Step Over, the menu 103 commands with their dialogs answered as a
// user would, and closing the window while the machine is stopped.
//
// The machine runs in the test as in the emulation loop (cpu_step, one instruction at
// a time). When it stops, debugger_wait refreshes the windows and then waits for the
// next message: the test's wait hook ends that wait with a quit message, so the test
// goes on with the machine stopped before its instruction, exactly as a user sees it.
// Modal dialogs (Input, Disassemble To File, the file dialogs) are answered from a
// timer that finds them by caption.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/history.h"
#include "core/host.h"
#include "core/machine.h"
#include "core/startup.h"
#include "cpu/cpu.h"
#include "debugger/breakpoints.h"
#include "platform/win32/debug_windows/debug_windows.h"
#include "debugger/disasm.h"
#include "debugger/disasm_view.h"
#include "debugger/format.h"
#include "debugger/listing.h"
#include "debugger/script.h"
#include "debugger/symbols.h"
#include "debugger/trace.h"
#include "platform/win32/host.h"
#include "platform/win32/main_window.h"
#include "platform/win32/resource.h"
#include "app/settings.h"
#include "tests/unit/temp_dir.h"
#include "tests/win/list_pixels.h"

namespace {

// ---- The test program: physical 1020h, where a reset starts ----
//   1020        NOP
//   1021 Start: NOP
//   1022        CALL Sub
//   1025 Back:  INC R80h
//   1027        BR T,Start
//   1030 Sub:   MOV R81h,#55h
//   1033        RET
const uint8_t PROGRAM[] = {0xFF, 0xFF, 0x49, 0x10, 0x30, 0x08, 0x80, 0xD8, 0xF7, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                           0xFF, 0x58, 0x55, 0x81, 0xF8};

std::string symbol_column(const char* address, const char* name) {
    std::string c = std::string(address) + ":000 " + name;
    return c + std::string(26 - c.size(), ' ');
}

// ---- Message boxes, recorded ----
std::vector<std::string> boxes;
int record_box(const char* text, const char* caption, unsigned) {
    boxes.push_back(std::string(caption) + "|" + text);
    return ANSWER_OK;
}

// ---- The machine stopped in the debugger ----
// What runs while the machine waits in the debugger (the test's wait hook).
std::function<void()> at_wait;
void test_wait() {
    if (at_wait) at_wait();
}

// ---- Modal dialogs answered from a timer ----
struct Answer {
    std::string caption;
    std::function<void(HWND)> act;
};
std::deque<Answer> answers;
std::vector<std::string> answered;
DWORD answers_deadline;

// The visible, enabled dialogs (and message boxes) of this thread.
std::vector<HWND> thread_dialogs() {
    std::vector<HWND> found;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
            char cls[32] = {};
            GetClassNameA(w, cls, sizeof cls);
            if (IsWindowVisible(w) && IsWindowEnabled(w) && std::strcmp(cls, "#32770") == 0)
                reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

std::string caption_of(HWND w) {
    char text[128] = {};
    GetWindowTextA(w, text, sizeof text);
    return text;
}

std::vector<HWND> dialogs_before;  // open when the command was sent
HWND seen;                         // a dialog is answered at the tick after it was first seen

VOID CALLBACK answer_timer(HWND, UINT, UINT_PTR, DWORD) {
    for (HWND dialog : thread_dialogs()) {
        if (std::find(dialogs_before.begin(), dialogs_before.end(), dialog) != dialogs_before.end()) continue;
        if (dialog != seen) {
            seen = dialog;  // let it finish setting itself up
            return;
        }
        if (!answers.empty() && caption_of(dialog) == answers.front().caption) {
            Answer a = answers.front();
            answers.pop_front();
            answered.push_back(a.caption);
            a.act(dialog);
            return;
        }
        if (GetTickCount() - answers_deadline < 0x80000000u) {
            // Not the dialog expected, or it never came: closed, so that the test ends.
            char said[256] = {};
            GetDlgItemTextA(dialog, 0xFFFF, said, sizeof said);
            answered.push_back("unexpected:" + caption_of(dialog) + (said[0] ? std::string(": ") + said : ""));
            answers.clear();
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            PostMessageA(dialog, WM_COMMAND, IDNO, 0);
            return;
        }
    }
}

void press(HWND dialog, int id) { PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

Answer type_and_ok(const char* caption, std::vector<std::pair<int, std::string>> texts) {
    return {caption, [texts](HWND d) {
                for (const auto& t : texts) SetDlgItemTextA(d, t.first, t.second.c_str());
                press(d, IDOK);
            }};
}

Answer cancel(const char* caption) {
    return {caption, [](HWND d) { press(d, IDCANCEL); }};
}

// The common file dialogs: the file name box (edt1, or the combo box cmb13), then OK.
constexpr int FILE_NAME_EDIT = 0x480, FILE_NAME_COMBO = 0x47C;
std::string suggested_name;
Answer choose_file(const char* caption, const std::string& name) {
    return {caption, [name](HWND d) {
                HWND box = GetDlgItem(d, FILE_NAME_EDIT);
                if (!box || !IsWindowVisible(box)) box = GetDlgItem(d, FILE_NAME_COMBO);
                char text[600] = {};
                GetWindowTextA(box, text, sizeof text);
                suggested_name = text;
                char path[MAX_PATH] = {};
                GetFullPathNameA(name.c_str(), sizeof path, path, nullptr);
                SetWindowTextA(box, path);
                press(d, IDOK);
            }};
}

// Sends a command to a window with the answers queued for the dialogs it opens.
void command_with_answers(HWND window, UINT id, std::vector<Answer> queue) {
    answers.assign(queue.begin(), queue.end());
    answered.clear();
    answers_deadline = GetTickCount() + 10000;
    dialogs_before = thread_dialogs();
    seen = nullptr;
    UINT_PTR timer = SetTimer(nullptr, 0, 30, answer_timer);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    // Answers for a modeless dialog's own modal dialogs come while the pump runs.
    for (int i = 0; i < 1000 && !answers.empty(); ++i) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) dispatch_window_message(&m);
        if (!answers.empty()) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    KillTimer(nullptr, timer);
}

// Deletes the files of a directory (the test's own, which holds no folders).
void empty_directory(const std::string& directory) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((directory + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((directory + "\\" + found.cFileName).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        if (m.message != WM_QUIT) dispatch_window_message(&m);
}

class DisasmWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        app_instance = GetModuleHandleA(nullptr);
        saved_main = main_window;
        own_main = create_main_window(app_instance, SW_HIDE);
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        directory = std::string(temp) + "zx_disasm_window_test";
        CreateDirectoryA(directory.c_str(), nullptr);
        empty_directory(directory);
        GetCurrentDirectoryA(sizeof temp, temp);
        home = temp;
        SetCurrentDirectoryA(directory.c_str());
    }
    static void TearDownTestSuite() {
        if (debug_windows[WIN_DISASM]) DestroyWindow(debug_windows[WIN_DISASM]);
        if (own_main) DestroyWindow(own_main);
        pump();
        main_window = saved_main;
        SetCurrentDirectoryA(home.c_str());
        empty_directory(directory);
        RemoveDirectoryA(directory.c_str());
        wait_hook = nullptr;
        message_box_hook = nullptr;
    }

    void SetUp() override {
        history_stop();
        main_window = own_main;
        message_box_hook = record_box;
        wait_hook = test_wait;
        boxes.clear();
        close_trace();
        trace_options = 0;
        free_machine_memory();
        alloc_machine_memory();
        machine_reset();
        breakpoint_count = 0;
        watch_count = 0;
        step_over_target = {};
        break_flag = false;
        run_permission = true;
        quit_requested = false;
        hex_display = true;
        rf_labels = false;
        use_symbols = true;
        view_pc = true;
        view_address = 0x1020;
        bram_enabled = false;
        update_step_hooks();

        write_file("prog.bin", std::string(reinterpret_cast<const char*>(PROGRAM), sizeof PROGRAM));
        write_file("prog.sym", symbol_column("1021", "Start") + symbol_column("1025", "Back") +
                                   symbol_column("1030", "Sub") + "\n");
        write_file("session.cmc", "rd prog.bin,1020\nrd prog.sym\n");
        ASSERT_TRUE(run_script_file("session.cmc"));
        open_debug_window(WIN_DISASM);
        window = debug_windows[WIN_DISASM];
        ASSERT_NE(window, nullptr);
        // Tall enough for 30 rows or so.
        SetWindowPos(window, nullptr, 0, 0, 900, 650, SWP_NOZORDER | SWP_NOACTIVATE);
        // View PC on, as the settings say.
        if (IsDlgButtonChecked(window, IDC_DISASM_VIEW_PC) != BST_CHECKED) click(IDC_DISASM_VIEW_PC);
        refresh_debug_windows();
    }
    void TearDown() override {
        pump();
        history_stop();
    }

    // ---- Controls ----
    HWND item(int id) const { return GetDlgItem(window, id); }
    void click(int id) { SendMessageA(item(id), BM_CLICK, 0, 0); }
    bool enabled(int id) const { return IsWindowEnabled(item(id)) != 0; }
    bool menu_enabled(UINT id) const {
        const UINT state = GetMenuState(GetMenu(window), id, MF_BYCOMMAND);
        return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
    }
    void command(UINT id) { SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

    HWND list() const { return item(IDC_DISASM_LIST); }
    int rows() const { return static_cast<int>(SendMessageA(list(), LVM_GETITEMCOUNT, 0, 0)); }
    int centre() const { return rows() / 2 > 20 ? 20 : rows() / 2; }
    std::string cell(int row, int column) const {
        char text[128] = {};
        LVITEMA it = {};
        it.iSubItem = column;
        it.pszText = text;
        it.cchTextMax = sizeof text;
        SendMessageA(list(), LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&it));
        return text;
    }
    int image(int row) const {
        LVITEMA it = {};
        it.mask = LVIF_IMAGE;
        it.iItem = row;
        SendMessageA(list(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
        return it.iImage;
    }
    int row_of(const std::string& address) const {
        for (int r = 0; r < rows(); ++r)
            if (cell(r, 0) == address) return r;
        return -1;
    }
    void select(int row) {
        LVITEMA it = {};
        it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        it.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(list(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&it));
    }
    // Add BP / Remove BP as the context menu shows them for a row.
    std::pair<bool, bool> context_states(int row) {
        HMENU menu = LoadMenuA(app_instance, MAKEINTRESOURCEA(IDR_DISASM_CONTEXT));
        HMENU popup = GetSubMenu(menu, 0);
        set_context_menu_states(popup, static_cast<uint16_t>(parse_hex(cell(row, 0).c_str())));
        auto on = [&](UINT id) { return !(GetMenuState(popup, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)); };
        std::pair<bool, bool> states{on(ID_CONTEXT_ADD_BP), on(ID_CONTEXT_REMOVE_BP)};
        DestroyMenu(menu);
        return states;
    }
    void context_command(const std::string& address, UINT id) {
        const int row = row_of(address);
        ASSERT_GE(row, 0) << address;
        select(row);
        command(id);
    }

    // ---- Running ----
    // Runs the machine as the emulation loop does. At each stop in the debugger the next
    // function of `stops` runs inside the wait, as the user would act there (it usually
    // ends with the click that lets the machine go on; one that does not is followed by
    // the next function at the same stop). After the last one the wait ends with a quit
    // message and the machine stays stopped before its instruction. False when the
    // instruction limit came before the last stop.
    bool session(std::vector<std::function<void()>> stops, int limit = 200000) {
        std::size_t next = 0;
        bool done = false;
        at_wait = [&] {
            if (next < stops.size()) {
                stops[next++]();

            } else {
                done = true;
                PostQuitMessage(0);
            }
        };
        for (int i = 0; i < limit && !done; ++i) cpu_step();
        at_wait = nullptr;
        quit_requested = false;
        pump();
        return done;
    }

    static HWND own_main, saved_main;
    static std::string directory, home;
    HWND window = nullptr;
};
HWND DisasmWindowTest::own_main, DisasmWindowTest::saved_main;
std::string DisasmWindowTest::directory, DisasmWindowTest::home;

// ---- The window as it opens ----

TEST_F(DisasmWindowTest, OpensOnceFromItsTemplateWithItsColumnsAndGreysItsMenuItem) {
    char text[64] = {};
    GetWindowTextA(window, text, sizeof text);
    EXPECT_STREQ(text, "Disassemble Window.");
    open_debug_window(WIN_DISASM);
    EXPECT_EQ(debug_windows[WIN_DISASM], window) << "at most one";
    EXPECT_TRUE(GetMenuState(GetMenu(main_window), ID_WINDOW_DISASM, MF_BYCOMMAND) & MF_GRAYED);

    HWND header = reinterpret_cast<HWND>(SendMessageA(list(), LVM_GETHEADER, 0, 0));
    ASSERT_EQ(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0), 5);
    const char* titles[] = {"Addr", "P.Addr", "Opcodes", "Dis", "Extra"};
    const int widths[] = {60, 85, 110, 160, 160};
    for (int i = 0; i < 5; ++i) {
        char title[32] = {};
        LVCOLUMNA c = {};
        c.mask = LVCF_TEXT | LVCF_WIDTH;
        c.pszText = title;
        c.cchTextMax = sizeof title;
        SendMessageA(list(), LVM_GETCOLUMNA, i, reinterpret_cast<LPARAM>(&c));
        EXPECT_STREQ(title, titles[i]);
        EXPECT_EQ(c.cx, widths[i]) << titles[i];
    }
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageA(list(), LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(images), 4);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(images, &cx, &cy);
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);

    int low = -1, high = -1;
    GetScrollRange(item(IDC_DISASM_SCROLL), SB_CTL, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 2048);
    EXPECT_FALSE(enabled(IDC_DISASM_VIEW_LC));
    EXPECT_FALSE(enabled(IDC_DISASM_LC));
    EXPECT_FALSE(enabled(IDC_DISASM_ADDRESS)) << "View PC is on";
    EXPECT_FALSE(menu_enabled(ID_DISASM_LOAD_ROM));
    EXPECT_FALSE(menu_enabled(ID_DISASM_END_DEBUG));
    EXPECT_TRUE(boxes.empty());
}

// ---- A debugging session ----

TEST_F(DisasmWindowTest, ADebuggingSession) {
    // Running: Run greyed, Stop! enabled. Stop! stops before the next instruction.
    EXPECT_FALSE(enabled(IDC_DISASM_RUN));
    EXPECT_TRUE(enabled(IDC_DISASM_STOP));
    click(IDC_DISASM_STOP);
    EXPECT_TRUE(enabled(IDC_DISASM_RUN));
    EXPECT_FALSE(enabled(IDC_DISASM_STOP));
    std::vector<uint16_t> stops;
    ASSERT_TRUE(session({
        [&] {
            stops.push_back(pc);
            // The centre row is at pc, with the pc icon and the symbol in P.Addr.
            const int c = centre();
            EXPECT_GE(rows(), 4);
            EXPECT_EQ(cell(c, 0), "1021h") << "a running machine stops one instruction after Stop!";
            EXPECT_EQ(cell(c, 1), "Start" + std::string(11, ' '));
            EXPECT_EQ(cell(c, 2), "FFh XXX XXX XXX ");
            EXPECT_EQ(cell(c, 3), "NOP");
            EXPECT_EQ(image(c), ROW_PC);
            EXPECT_EQ(cell(c - 1, 0), "1020h");
            EXPECT_EQ(cell(c - 1, 1), "001020h");
            EXPECT_EQ(image(c - 1), ROW_PLAIN);
            EXPECT_EQ(cell(c + 1, 0), "1022h");
            EXPECT_EQ(cell(c + 1, 2), "49h 10h 30h XXX ");
            EXPECT_EQ(cell(c + 1, 3), "CALL Sub" + std::string(13, ' '));
            EXPECT_EQ(image(c + 1), ROW_PLAIN);
            EXPECT_EQ(GetScrollPos(item(IDC_DISASM_SCROLL), SB_CTL), 0x1021 / 32);

            // Add BP from the context menu at Sub (1030h, banked: a physical breakpoint).
            EXPECT_EQ(context_states(row_of("1030h")), std::make_pair(true, false));
            context_command("1030h", ID_CONTEXT_ADD_BP);
            ASSERT_EQ(breakpoint_count, 1);
            EXPECT_EQ(breakpoints[0].type, BP_EXEC_PHYSICAL);
            EXPECT_EQ(breakpoints[0].address, 0x1030u);
            EXPECT_EQ(image(row_of("1030h")), ROW_BREAKPOINT);
            EXPECT_EQ(context_states(row_of("1030h")), std::make_pair(false, true));

            click(IDC_DISASM_RUN);
            EXPECT_FALSE(enabled(IDC_DISASM_RUN));
            EXPECT_TRUE(enabled(IDC_DISASM_STOP));
        },
        [&] {
            // Stopped at the breakpoint: Run enabled and Stop! greyed again.
            stops.push_back(pc);
            EXPECT_TRUE(enabled(IDC_DISASM_RUN));
            EXPECT_FALSE(enabled(IDC_DISASM_STOP));
            EXPECT_EQ(cell(centre(), 0), "1030h");
            EXPECT_EQ(image(centre()), ROW_PC_BREAKPOINT);
            click(IDC_DISASM_STEP);
        },
        [&] {
            // One instruction (MOV R81h,#55h) later.
            stops.push_back(pc);
            EXPECT_EQ(INTERNAL_RAM[0x81], 0x55);
            context_command("1030h", ID_CONTEXT_REMOVE_BP);
            EXPECT_EQ(breakpoint_count, 0);
            EXPECT_EQ(image(row_of("1030h")), ROW_PLAIN);
            // Set PC on the CALL, then Step Over: it stops after the call.
            INTERNAL_RAM[0x81] = 0;
            context_command("1022h", ID_CONTEXT_SET_PC);
            EXPECT_EQ(pc, 0x1022);
            EXPECT_EQ(image(row_of("1022h")), ROW_PC);
            click(IDC_DISASM_STEP_OVER);
            EXPECT_FALSE(enabled(IDC_DISASM_RUN)) << "Step Over a call runs";
        },
        [&] {
            stops.push_back(pc);
            EXPECT_EQ(INTERNAL_RAM[0x81], 0x55) << "the call ran";
            EXPECT_EQ(breakpoint_count, 0) << "Step Over's own breakpoint is gone";
            EXPECT_EQ(cell(centre(), 1), "Back" + std::string(12, ' '));
            click(IDC_DISASM_STEP_OVER);  // INC: a plain step
        },
        [&] {
            stops.push_back(pc);
            EXPECT_EQ(INTERNAL_RAM[0x80], 1);
        },
    }));
    EXPECT_EQ(stops, (std::vector<uint16_t>{0x1021, 0x1030, 0x1033, 0x1025, 0x1027}));
    EXPECT_TRUE(boxes.empty());
}


// ---- Menu 103 and its dialogs ----

// The Input dialog as it opens: its label and "0"; then the offset typed and OK.
Answer input_offset(const std::string& offset, std::string* label, std::string* initial) {
    return {"Input", [=](HWND d) {
                char text[128] = {};
                GetDlgItemTextA(d, IDC_INPUT_LABEL, text, sizeof text);
                *label = text;
                GetDlgItemTextA(d, IDC_INPUT_EDIT, text, sizeof text);
                *initial = text;
                SetDlgItemTextA(d, IDC_INPUT_EDIT, offset.c_str());
                press(d, IDOK);
            }};
}

TEST_F(DisasmWindowTest, StepBackAndRunBackGoThroughTheHistory) {
    // Without a history both buttons are greyed at a stop.
    click(IDC_DISASM_STOP);
    EXPECT_FALSE(enabled(IDC_DISASM_STEP_BACK));
    EXPECT_FALSE(enabled(IDC_DISASM_RUN_BACK));
    ASSERT_TRUE(session({[&] {
        EXPECT_FALSE(enabled(IDC_DISASM_STEP_BACK));
        history_start();
        click(IDC_DISASM_STEP);
    }}));
    uint64_t first = 0, at_sub = 0;
    uint16_t first_pc = 0;
    ASSERT_TRUE(session({
        [&] {
            // A stop with a history: both buttons enabled, and greyed again while running.
            refresh_debug_windows();
            EXPECT_TRUE(enabled(IDC_DISASM_STEP_BACK));
            EXPECT_TRUE(enabled(IDC_DISASM_RUN_BACK));
            first = cpu_steps();
            first_pc = pc;
            click(IDC_DISASM_STEP);
        },
        [&] { click(IDC_DISASM_STEP); },
        [&] {
            // Two steps on, Step Back twice: the machine of the first stop, shown there.
            EXPECT_EQ(cpu_steps(), first + 2);
            click(IDC_DISASM_STEP_BACK);
            EXPECT_EQ(cpu_steps(), first + 1);
            click(IDC_DISASM_STEP_BACK);
            EXPECT_EQ(cpu_steps(), first);
            EXPECT_EQ(pc, first_pc);
            EXPECT_EQ(image(centre()), ROW_PC);
            char address[8];
            std::snprintf(address, sizeof address, "%04Xh", first_pc);
            EXPECT_EQ(cell(centre(), 0), address);
            // On to Sub and a little beyond it.
            add_breakpoint(0x1030, BP_EXEC_PHYSICAL, BP_ANY_VALUE, false);
            click(IDC_DISASM_RUN);
        },
        [&] {
            EXPECT_EQ(pc, 0x1030);
            at_sub = cpu_steps();
            breakpoint_count = 0;
            click(IDC_DISASM_STEP);
        },
        [&] { click(IDC_DISASM_STEP); },
        [&] {
            // Run Back: to the latest earlier breakpoint hit, Sub.
            add_breakpoint(0x1030, BP_EXEC_PHYSICAL, BP_ANY_VALUE, false);
            click(IDC_DISASM_RUN_BACK);
            EXPECT_EQ(cpu_steps(), at_sub);
            EXPECT_EQ(pc, 0x1030);
            EXPECT_EQ(image(centre()), ROW_PC_BREAKPOINT);
            // Once more: no earlier hit, the start of the history.
            click(IDC_DISASM_RUN_BACK);
            EXPECT_LT(cpu_steps(), first);
            breakpoint_count = 0;
        },
    }));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DisasmWindowTest, LoadBinAndLoadHexThroughTheInputDialog) {
    write_file("data.bin", "\x11\x22\x33");
    write_file("data.hex", ":03001000ABCDEF76\n:00000001FF\n");
    std::string label, initial;
    command_with_answers(window, ID_DISASM_LOAD_BIN, {choose_file("Open", "data.bin"), input_offset("2000", &label, &initial)});
    EXPECT_EQ(answered, (std::vector<std::string>{"Open", "Input"}));
    EXPECT_EQ(label, "Address? (Physical).");
    EXPECT_EQ(initial, "0");
    EXPECT_EQ(EXTERNAL_ROM[0x2000], 0x11);
    EXPECT_EQ(EXTERNAL_ROM[0x2002], 0x33);

    hex_display = false;  // typed numbers are decimal now
    command_with_answers(window, ID_DISASM_LOAD_HEX, {choose_file("Open", "data.hex"), input_offset("12288", &label, &initial)});
    EXPECT_EQ(answered, (std::vector<std::string>{"Open", "Input"}));
    EXPECT_EQ(EXTERNAL_ROM[0x3010], 0xAB);
    EXPECT_EQ(EXTERNAL_ROM[0x3012], 0xEF);
    hex_display = true;
    EXPECT_TRUE(boxes.empty());

    // Cancel in the Input dialog loads nothing.
    EXTERNAL_ROM[0x4000] = 0;
    command_with_answers(window, ID_DISASM_LOAD_BIN, {choose_file("Open", "data.bin"), cancel("Input")});
    EXPECT_EQ(answered, (std::vector<std::string>{"Open", "Input"}));
    EXPECT_EQ(EXTERNAL_ROM[0x4000], 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DisasmWindowTest, BadOffsetsAndFilesFromTheMenuShowTheirBoxes) {
    write_file("data.bin", "\x11\x22\x33");
    write_file("bad.cmc", "}\n");
    std::vector<uint8_t> top(EXTERNAL_ROM + 0x1FFF00, EXTERNAL_ROM + 0x200000);
    std::string label, initial;
    const std::string too_long(150, '7');  // more than the dialog keeps, and beyond 32 bits
    struct Case {
        UINT command;
        const char* file;
        const char* offset;  // null: no Input dialog
        const char* box;
    };
    for (const Case& c : {Case{ID_DISASM_LOAD_BIN, "data.bin", "1FFFFE", "...|BIN file error! : "},
                          Case{ID_DISASM_LOAD_BIN, "data.bin", too_long.c_str(), "...|BIN file error! : "},
                          Case{ID_DISASM_LOAD_SCRIPT, "bad.cmc", nullptr, "...|Script file error! : "}}) {
        boxes.clear();
        std::vector<Answer> queue{choose_file("Open", c.file)};
        if (c.offset) queue.push_back(input_offset(c.offset, &label, &initial));
        command_with_answers(window, c.command, queue);
        EXPECT_EQ(answered.size(), queue.size()) << c.box;
        ASSERT_EQ(boxes.size(), 1u) << c.box;
        EXPECT_EQ(boxes[0].rfind(c.box, 0), 0u) << boxes[0];
        EXPECT_EQ(boxes[0].substr(boxes[0].size() - std::strlen(c.file)), c.file) << boxes[0];
    }
    EXPECT_EQ(std::vector<uint8_t>(EXTERNAL_ROM + 0x1FFF00, EXTERNAL_ROM + 0x200000), top);
}

TEST_F(DisasmWindowTest, DisasmToFileWritesTheListingText) {
    command_with_answers(window, ID_DISASM_TO_FILE,
                         {type_and_ok("Disassemble To File", {{IDC_TO_FILE_START, "1020"}, {IDC_TO_FILE_END, "1034"}}),
                          choose_file("Save As", "listing.txt")});
    EXPECT_EQ(answered, (std::vector<std::string>{"Disassemble To File", "Save As"}));
    EXPECT_EQ(suggested_name, "disasm.txt");
    ASSERT_TRUE(write_disassembly("reference.txt", 0x1020, 0x1034));
    const std::string text = read_file("listing.txt");
    EXPECT_EQ(text, read_file("reference.txt"));
    EXPECT_NE(text.find("1022h : 49h 10h 30h XXX CALL Sub"), std::string::npos) << text;

    // An end below the start writes nothing; an end beyond FFFFh stops there.
    command_with_answers(window, ID_DISASM_TO_FILE,
                         {type_and_ok("Disassemble To File", {{IDC_TO_FILE_START, "1034"}, {IDC_TO_FILE_END, "1020"}}),
                          choose_file("Save As", "nothing.txt")});
    EXPECT_EQ(answered, (std::vector<std::string>{"Disassemble To File", "Save As"}));
    EXPECT_EQ(GetFileAttributesA("nothing.txt"), INVALID_FILE_ATTRIBUTES);
    command_with_answers(window, ID_DISASM_TO_FILE,
                         {type_and_ok("Disassemble To File", {{IDC_TO_FILE_START, "FFF0"}, {IDC_TO_FILE_END, "FFFFF"}}),
                          choose_file("Save As", "top.txt")});
    EXPECT_EQ(answered, (std::vector<std::string>{"Disassemble To File", "Save As"}));
    ASSERT_TRUE(write_disassembly("reference.txt", 0xFFF0, 0x10000));
    EXPECT_EQ(read_file("top.txt"), read_file("reference.txt"));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DisasmWindowTest, CopyPutsTheRowsShownOnTheClipboard) {
    command(ID_DISASM_COPY);
    ASSERT_TRUE(OpenClipboard(window));
    HANDLE data = GetClipboardData(CF_TEXT);
    ASSERT_NE(data, nullptr);
    const std::string text = static_cast<const char*>(GlobalLock(data));
    GlobalUnlock(data);
    CloseClipboard();
    std::string expected;
    for (int r = 0; r < rows(); ++r) {
        disasm_line line;
        uint8_t length;
        disassemble(static_cast<uint16_t>(parse_hex(cell(r, 0).c_str())), line, length);
        char row[400];
        std::snprintf(row, sizeof row, "%s : %s%-25s%s\r\n", line.address, line.bytes, line.text, line.values);
        expected += row;
    }
    EXPECT_EQ(text, expected);
    EXPECT_NE(text.find("1022h : 49h 10h 30h XXX CALL Sub"), std::string::npos);
    EXPECT_EQ(clipboard_block, nullptr) << "the clipboard owns the block";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DisasmWindowTest, CreateLogFileWithOptionsThenRunAndCloseIt) {
    EXPECT_TRUE(menu_enabled(ID_DISASM_CREATE_LOG));
    EXPECT_FALSE(menu_enabled(ID_DISASM_CLOSE_LOG));
    trace_options = TRACE_DMA;  // kept from an earlier session of the dialog
    command(ID_DISASM_CREATE_LOG);
    HWND options = FindWindowA("#32770", "Log File Options.");
    ASSERT_NE(options, nullptr);
    EXPECT_FALSE(menu_enabled(ID_DISASM_CREATE_LOG)) << "both greyed while the dialog is open";
    EXPECT_FALSE(menu_enabled(ID_DISASM_CLOSE_LOG));
    const int boxes_ids[] = {IDC_LOG_ALL, IDC_LOG_CALLS, IDC_LOG_DMA, IDC_LOG_INTERRUPTS, IDC_LOG_UART};
    const bool checked[] = {false, false, true, false, false};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(IsDlgButtonChecked(options, boxes_ids[i]) == BST_CHECKED, checked[i]) << i;
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(options, IDC_LOG_REGISTERS)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(options, IDC_LOG_STACK)));

    // Calls + Returns on, DMA off: the bits follow at once.
    SendMessageA(GetDlgItem(options, IDC_LOG_CALLS), BM_CLICK, 0, 0);
    SendMessageA(GetDlgItem(options, IDC_LOG_DMA), BM_CLICK, 0, 0);
    EXPECT_EQ(trace_options, TRACE_CALLS);
    // OK asks for the file and opens the trace; the dialog closes.
    command_with_answers(options, IDOK, {choose_file("Save As", "run.log")});
    EXPECT_EQ(answered, (std::vector<std::string>{"Save As"}));
    ASSERT_NE(trace_file, nullptr);
    EXPECT_FALSE(IsWindow(options));
    EXPECT_FALSE(menu_enabled(ID_DISASM_CREATE_LOG));
    EXPECT_TRUE(menu_enabled(ID_DISASM_CLOSE_LOG));

    // Run to Back (1025h) through the call, then Close Log File.
    context_command("1025h", ID_CONTEXT_ADD_BP);
    ASSERT_TRUE(session({}));
    EXPECT_EQ(pc, 0x1025);
    command(ID_DISASM_CLOSE_LOG);
    EXPECT_EQ(trace_file, nullptr);
    EXPECT_TRUE(menu_enabled(ID_DISASM_CREATE_LOG));
    EXPECT_FALSE(menu_enabled(ID_DISASM_CLOSE_LOG));
    const std::string log = read_file("run.log");
    EXPECT_EQ(log.find("1022h : 49h 10h 30h XXX CALL Sub"), 0u) << log;
    EXPECT_NE(log.find("1033h : F8h XXX XXX XXX RET"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << "calls and returns only:\n" << log;
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DisasmWindowTest, LogOptionsOkWithoutABitAndCancel) {
    command(ID_DISASM_CREATE_LOG);
    HWND options = FindWindowA("#32770", "Log File Options.");
    ASSERT_NE(options, nullptr);
    command(ID_DISASM_CREATE_LOG);
    EXPECT_EQ(FindWindowA("#32770", "Log File Options."), options) << "opened once";
    command_with_answers(options, IDOK, {});  // no bit set: nothing happens
    EXPECT_TRUE(answered.empty());
    EXPECT_TRUE(IsWindow(options));
    EXPECT_EQ(trace_file, nullptr);
    SendMessageA(options, WM_CLOSE, 0, 0);  // the close box acts as Cancel
    EXPECT_FALSE(IsWindow(options));
    EXPECT_TRUE(menu_enabled(ID_DISASM_CREATE_LOG));
    EXPECT_FALSE(menu_enabled(ID_DISASM_CLOSE_LOG));
}

TEST_F(DisasmWindowTest, OptionsMenuSwitchesFormatsLabelsSymbolsAndBram) {
    click(IDC_DISASM_STOP);
    ASSERT_TRUE(session({}));  // stopped at 1021h
    const int c = centre();
    struct Case {
        UINT command;
        UINT greyed, enabled;
        int column;
        const char* text;
    };
    for (const Case& k : {Case{ID_DISASM_DECIMAL, ID_DISASM_DECIMAL, ID_DISASM_HEX, 0, "04129"},
                          Case{ID_DISASM_HEX, ID_DISASM_HEX, ID_DISASM_DECIMAL, 0, "1021h"},
                          Case{ID_DISASM_NO_SYMBOLS, ID_DISASM_NO_SYMBOLS, ID_DISASM_SYMBOLS, 1, "001021h"},
                          Case{ID_DISASM_SYMBOLS, ID_DISASM_SYMBOLS, ID_DISASM_NO_SYMBOLS, 1, "Start           "},
                          Case{ID_DISASM_RF_LABELS, ID_DISASM_RF_LABELS, ID_DISASM_NO_RF_LABELS, 0, "1021h"},
                          Case{ID_DISASM_NO_RF_LABELS, ID_DISASM_NO_RF_LABELS, ID_DISASM_RF_LABELS, 0, "1021h"},
                          Case{ID_DISASM_BRAM_ON, ID_DISASM_BRAM_ON, ID_DISASM_BRAM_OFF, 0, "1021h"},
                          Case{ID_DISASM_BRAM_OFF, ID_DISASM_BRAM_OFF, ID_DISASM_BRAM_ON, 0, "1021h"}}) {
        command(k.command);
        EXPECT_FALSE(menu_enabled(k.greyed)) << k.command;
        EXPECT_TRUE(menu_enabled(k.enabled)) << k.command;
        EXPECT_EQ(cell(c, k.column), k.text) << k.command;
        if (k.command == ID_DISASM_BRAM_ON || k.command == ID_DISASM_BRAM_OFF) {
            EXPECT_EQ(bram_enabled, k.command == ID_DISASM_BRAM_ON);
        }
    }
    EXPECT_TRUE(hex_display);
    EXPECT_TRUE(use_symbols);
    EXPECT_FALSE(rf_labels);
}

TEST_F(DisasmWindowTest, PrefsDialogTakesEachClickAtOnce) {
    mbox_wrrom = false;
    mbox_nerom = true;
    mbox_illegalinst = false;
    pcx_grab_mode = 1;
    command(ID_DISASM_PREFERENCES);
    HWND prefs = FindWindowA("#32770", "Prefs.");
    ASSERT_NE(prefs, nullptr);
    EXPECT_FALSE(menu_enabled(ID_DISASM_PREFERENCES));
    EXPECT_EQ(IsDlgButtonChecked(prefs, IDC_PREFS_WRITE_ROM), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(prefs, IDC_PREFS_NO_ROM), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(prefs, IDC_PREFS_ILLEGAL), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(prefs, IDC_PREFS_GRAB_SINGLE), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(prefs, IDC_PREFS_GRAB_MOVIE), BST_UNCHECKED);
    SendMessageA(GetDlgItem(prefs, IDC_PREFS_WRITE_ROM), BM_CLICK, 0, 0);
    SendMessageA(GetDlgItem(prefs, IDC_PREFS_NO_ROM), BM_CLICK, 0, 0);
    SendMessageA(GetDlgItem(prefs, IDC_PREFS_ILLEGAL), BM_CLICK, 0, 0);
    SendMessageA(GetDlgItem(prefs, IDC_PREFS_GRAB_MOVIE), BM_CLICK, 0, 0);
    EXPECT_TRUE(mbox_wrrom);
    EXPECT_FALSE(mbox_nerom);
    EXPECT_TRUE(mbox_illegalinst);
    EXPECT_EQ(pcx_grab_mode, 2);
    SendMessageA(GetDlgItem(prefs, IDC_PREFS_GRAB_OFF), BM_CLICK, 0, 0);
    EXPECT_EQ(pcx_grab_mode, 0);
    SendMessageA(prefs, WM_COMMAND, IDCANCEL, 0);  // nothing is undone
    EXPECT_FALSE(IsWindow(prefs));
    EXPECT_TRUE(mbox_wrrom);
    EXPECT_TRUE(menu_enabled(ID_DISASM_PREFERENCES));
    // destroy_debug_dialogs (the main window's shutdown) closes it too.
    command(ID_DISASM_PREFERENCES);
    ASSERT_NE(FindWindowA("#32770", "Prefs."), nullptr);
    destroy_debug_dialogs();
    EXPECT_EQ(FindWindowA("#32770", "Prefs."), nullptr);
    EXPECT_TRUE(menu_enabled(ID_DISASM_PREFERENCES));
    mbox_wrrom = mbox_nerom = mbox_illegalinst = false;
    update_step_hooks();
}

// A row the user selected stays highlighted, across the whole row, once the keyboard
// is back with the console's main window (Run, Step and the other buttons hand it back).
TEST_F(DisasmWindowTest, SelectedRowStaysHighlightedWithoutTheFocus) {
    const int row = row_of("1025h");
    ASSERT_GE(row, 1);
    select(row);
    SetFocus(main_window);
    ASSERT_NE(GetFocus(), list());
    for (int column = 0; column < 5; ++column) {
        EXPECT_GE(highlighted_share(list(), row, column), 50) << "column " << column;
        EXPECT_EQ(highlighted_share(list(), row - 1, column), 0) << "column " << column;
    }
}

TEST_F(DisasmWindowTest, AddressBoxAndViewPc) {
    view_address = 0x1021;
    refresh_debug_windows();
    HWND box = item(IDC_DISASM_ADDRESS);
    EXPECT_FALSE(IsWindowEnabled(box));
    click(IDC_DISASM_VIEW_PC);
    EXPECT_FALSE(view_pc);
    EXPECT_TRUE(IsWindowEnabled(box));
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDC_DISASM_ADDRESS, EN_SETFOCUS), reinterpret_cast<LPARAM>(box));
    SetWindowTextA(box, "12AB");
    EXPECT_EQ(view_address, 0x12AB);
    EXPECT_EQ(cell(centre(), 0), "12ABh");
    SetWindowTextA(box, "");
    EXPECT_EQ(view_address, 0x1021) << "an empty box returns to the address it had";
    SetWindowTextA(box, std::string(120, 'F').c_str());  // longer than the box's buffer
    EXPECT_EQ(view_address, 0xFFFF);
    SetWindowTextA(box, "G1");
    EXPECT_EQ(view_address, 0x0000);
    show_in_disasm_edit_box("1301652727");  // the L and P keys' number, shown for reading
    EXPECT_EQ(view_address, 0x0000);
    char text[32] = {};
    GetWindowTextA(box, text, sizeof text);
    EXPECT_STREQ(text, "1301652727");
    click(IDC_DISASM_VIEW_PC);
    EXPECT_TRUE(view_pc);
    EXPECT_FALSE(IsWindowEnabled(box));
}

TEST_F(DisasmWindowTest, ScrollBarMovesTheView) {
    view_address = 0x1021;
    refresh_debug_windows();
    HWND bar = item(IDC_DISASM_SCROLL);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0x1021 / 32);
    auto scroll = [&](WORD code, WORD thumb = 0) {
        SendMessageA(window, WM_VSCROLL, MAKEWPARAM(code, thumb), reinterpret_cast<LPARAM>(bar));
    };
    scroll(SB_LINEDOWN);
    EXPECT_EQ(view_address, 0x1022);
    scroll(SB_LINEDOWN);
    EXPECT_EQ(view_address, 0x1025);
    scroll(SB_LINEUP);
    EXPECT_EQ(view_address, 0x1022);
    EXPECT_EQ(cell(centre(), 0), "1022h");
    scroll(SB_PAGEDOWN);
    EXPECT_EQ(view_address, (0x1022 / 32 + 1) * 32);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0x1022 / 32 + 1);
    scroll(SB_PAGEUP);
    EXPECT_EQ(view_address, 0x1022 / 32 * 32);
    scroll(SB_THUMBTRACK, 1000);
    EXPECT_EQ(view_address, 1000 * 32);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 1000);
    EXPECT_EQ(cell(centre(), 0), "7D00h");
}

TEST_F(DisasmWindowTest, ResizingKeepsTheMarginsAndTheRowsFollowTheHeight) {
    struct Case {
        int width, height;
    };
    int previous_rows = 0;
    for (const Case& c : {Case{500, 200}, Case{700, 450}, Case{900, 1000}}) {
        SetWindowPos(window, nullptr, 0, 0, c.width, c.height, SWP_NOZORDER | SWP_NOACTIVATE);
        RECT client, bar, list_rect;
        GetClientRect(window, &client);
        GetWindowRect(item(IDC_DISASM_SCROLL), &bar);
        GetWindowRect(list(), &list_rect);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&bar), 2);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&list_rect), 2);
        EXPECT_EQ(client.right - bar.right, 12) << c.height;
        EXPECT_EQ(client.bottom - bar.bottom, 12) << c.height;
        EXPECT_EQ(list_rect.right, bar.left) << c.height;
        EXPECT_EQ(client.bottom - list_rect.bottom, 12) << c.height;
        const int fit = static_cast<int>(SendMessageA(list(), LVM_GETCOUNTPERPAGE, 0, 0));
        EXPECT_EQ(rows(), fit < 4 ? 4 : fit > 40 ? 40 : fit) << c.height;
        EXPECT_GT(rows(), previous_rows) << c.height;
        EXPECT_EQ(cell(centre(), 0), "1020h") << c.height;
        previous_rows = rows();
    }
    EXPECT_EQ(rows(), 40) << "a tall window shows 40 rows";
}

TEST_F(DisasmWindowTest, KeysInTheWindowReachTheConsoleButtonsFirst) {
    // Up is entry 13 bit 0 of the key matrix; the message goes to a control of the window.
    for (int id : {IDC_DISASM_LIST, IDC_DISASM_STEP}) {
        key_matrix[13] = 0xFFFF;
        PostMessageA(item(id), WM_KEYDOWN, VK_UP, 1);
        pump();
        EXPECT_EQ(key_matrix[13] & 1, 0) << id;
        PostMessageA(item(id), WM_KEYUP, VK_UP, 0xC0000001);
        pump();
        EXPECT_EQ(key_matrix[13] & 1, 1) << id;
    }
}

TEST_F(DisasmWindowTest, ButtonsHeldByItsKeysAreLetGoWhenItIsDeactivatedOrItsMenuOpens) {
    for (UINT message : {UINT(WM_ACTIVATE), UINT(WM_ENTERMENULOOP)}) {
        key_matrix[13] = 0xFFFF;
        PostMessageA(list(), WM_KEYDOWN, VK_UP, 1);
        pump();
        ASSERT_EQ(key_matrix[13] & 1, 0) << message;
        SendMessageA(window, message, message == WM_ACTIVATE ? WA_INACTIVE : FALSE, 0);
        EXPECT_EQ(key_matrix[13] & 1, 1) << message;
    }
}

// Not a test (it asserts no time): the figure of the README. Run it with
// --gtest_also_run_disabled_tests --gtest_filter='*RefreshBenchmark'.
TEST_F(DisasmWindowTest, DISABLED_RefreshBenchmark) {
    SetWindowPos(window, nullptr, 0, 0, 900, 1000, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_EQ(rows(), 40);
    for (uint16_t a = 0x1024; a < 0x1040; a += 4) add_breakpoint(a, BP_EXEC_PHYSICAL, BP_ANY_VALUE, false);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    const int runs = 200;
    auto per_run_ms = [&](const std::function<void()>& f) {
        LARGE_INTEGER begin, end;
        QueryPerformanceCounter(&begin);
        for (int i = 0; i < runs; ++i) f();
        QueryPerformanceCounter(&end);
        return 1000.0 * static_cast<double>(end.QuadPart - begin.QuadPart) / static_cast<double>(frequency.QuadPart) / runs;
    };
    const double refresh = per_run_ms([] { refresh_debug_windows(); });
    const double painted = per_run_ms([&] {
        refresh_debug_windows();
        UpdateWindow(list());  // wine's paint of the 40 rows, which follows when the queue is idle
    });
    std::printf("refresh_debug_windows with 40 disassembly rows: %.3f ms (%.1f %% of a 60 Hz frame); "
                "with the list's paint: %.3f ms (%.1f %%)\n", refresh, refresh * 6.0, painted, painted * 6.0);
    EXPECT_EQ(rows(), 40);
}

// Last: closes the window (the suite's other tests share it).
TEST_F(DisasmWindowTest, ZClosingWhileStoppedLetsTheMachineRunOn) {
    command(ID_DISASM_CREATE_LOG);  // the Log File Options dialog is open
    ASSERT_NE(FindWindowA("#32770", "Log File Options."), nullptr);
    ASSERT_TRUE(open_trace("closing.log"));
    click(IDC_DISASM_STOP);
    bool closed = false;
    // The one stop closes the window; after it the machine never stops again.
    EXPECT_FALSE(session({[&] {
                             SendMessageA(window, WM_CLOSE, 0, 0);
                             closed = debug_windows[WIN_DISASM] == nullptr;
                         }},
                         1000));
    EXPECT_TRUE(closed);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(trace_file, nullptr) << "the trace is closed with the window";
    EXPECT_TRUE(run_permission);
    EXPECT_FALSE(break_flag);
    EXPECT_FALSE(GetMenuState(GetMenu(main_window), ID_WINDOW_DISASM, MF_BYCOMMAND) & MF_GRAYED);
    // The machine goes on running: no further stop in 1000 instructions.
    const uint16_t counter = INTERNAL_RAM[0x80];
    EXPECT_FALSE(session({}, 1000));
    EXPECT_NE(INTERNAL_RAM[0x80], counter);
    EXPECT_EQ(FindWindowA("#32770", "Log File Options."), nullptr);
}

}  // namespace
