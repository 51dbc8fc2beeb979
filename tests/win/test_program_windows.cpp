// The Call Stack and Profiler windows and the disassembly window's Data As DB choice, as
// Windows builds them from their templates: a small program runs in full steps until it
// stands in a nested call, and the lists are read back.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/commands.h"
#include "core/loop.h"
#include "core/machine.h"
#include "core/startup.h"
#include "cpu/cpu.h"
#include "debugger/call_stack.h"
#include "debugger/code_data_log.h"
#include "debugger/disasm_view.h"
#include "debugger/listing.h"
#include "debugger/profiler.h"
#include "debugger/symbols.h"
#include "platform/win32/debug_windows/debug_windows.h"
#include "platform/win32/main_window.h"
#include "platform/win32/resource.h"
#include "tests/win/list_view.h"

namespace {


void notify(HWND window, int id, UINT code, int item, int column = 0) {
    NMLISTVIEW n{};
    n.hdr.hwndFrom = GetDlgItem(window, id);
    n.hdr.idFrom = static_cast<UINT_PTR>(id);
    n.hdr.code = code;
    n.iItem = item;
    n.iSubItem = column;
    SendMessageA(window, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&n));
}

void name_symbol(uint16_t address, const char* name) {
    SymbolRecord r{static_cast<uint16_t>(address & 0x1FFF), static_cast<uint8_t>(address >> 13), {}};
    std::snprintf(r.name, sizeof r.name, "%s", name);
    ASSERT_TRUE(insert_symbol(r));
}

// Full steps with the loop's housekeeping, as the loop runs them.
void steps(unsigned n) {
    for (unsigned i = 0; i < n; ++i) {
        if (cycle_counter >= next_event) loop_housekeeping();
        cpu_step();
    }
}

class ProgramWindowsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        app_instance = GetModuleHandleA(nullptr);  // the templates of the disassembly window
        if (!machine_memory_ready()) alloc_machine_memory();
    }
    void SetUp() override {
        message_box_hook = [](const char*, const char*, unsigned) { return 1; };
        std::memset(EXTERNAL_ROM, 0xFF, EXTERNAL_ROM_SIZE);
        clear_symbols();
        machine_reset();
        line_cycles = next_event = LINE_CYCLES;
        // 1020h MOV SPL,#00h; CALL 1030h; DI; STOP
        // 1030h outer: NOP; CALS 1100h; RET     1100h inner: BR T, 1100h
        const uint8_t code[] = {0x58, 0x00, 0x1D, 0x49, 0x10, 0x30, 0xFE, 0xF0};
        std::memcpy(EXTERNAL_ROM + 0x1020, code, sizeof code);
        const uint8_t outer[] = {0xFF, 0xE1, 0x00, 0xF8};
        std::memcpy(EXTERNAL_ROM + 0x1030, outer, sizeof outer);
        const uint8_t inner[] = {0xD8, 0xFE};
        std::memcpy(EXTERNAL_ROM + 0x1100, inner, sizeof inner);
        name_symbol(0x1030, "outer");
        name_symbol(0x1100, "inner");
        pc = 0x1020;
    }
    void TearDown() override {
        destroy_program_windows();
        profile_stop();
        profile_reset();
        set_code_data_log(false);
        disasm_data_as_db = false;
        if (debug_windows[WIN_DISASM]) DestroyWindow(debug_windows[WIN_DISASM]);
        debug_windows[WIN_DISASM] = nullptr;
        message_box_hook = nullptr;
    }
};

TEST_F(ProgramWindowsTest, CallStackInnermostFirstAndADoubleClickShowsTheFunction) {
    ASSERT_NE(create_call_stack_window(), nullptr);
    EXPECT_TRUE(following(FOLLOW_CALL_STACK)) << "calls are followed while the window is open";
    steps(10);  // into inner's loop
    refresh_debug_windows();
    ASSERT_EQ(list_view_count(call_stack_window, IDC_CALLS_LIST), 2);
    EXPECT_EQ(list_view_text(call_stack_window, IDC_CALLS_LIST, 0, 0), "1100h");
    EXPECT_EQ(list_view_text(call_stack_window, IDC_CALLS_LIST, 0, 1), "inner");
    EXPECT_EQ(list_view_text(call_stack_window, IDC_CALLS_LIST, 0, 2), "1031h");
    EXPECT_EQ(list_view_text(call_stack_window, IDC_CALLS_LIST, 1, 1), "outer");
    EXPECT_EQ(list_view_text(call_stack_window, IDC_CALLS_LIST, 1, 2), "1023h");
    // The disassembly window open (hidden: wine waits for a window manager whenever a
    // shown window goes away) shows the function of the frame double-clicked.
    debug_windows[WIN_DISASM] = create_disasm_window();
    ASSERT_NE(debug_windows[WIN_DISASM], nullptr);
    view_pc = true;
    notify(call_stack_window, IDC_CALLS_LIST, NM_DBLCLK, 1);
    EXPECT_FALSE(view_pc);
    EXPECT_EQ(view_address, 0x1030);
    DestroyWindow(call_stack_window);
    EXPECT_EQ(call_stack_window, nullptr);
    EXPECT_FALSE(watch_active) << "nothing follows the program once it is closed";
}

TEST_F(ProgramWindowsTest, ProfilerStartStopResetAndSortByColumn) {
    ASSERT_NE(create_profiler_window(), nullptr);
    char text[32];
    GetDlgItemTextA(profiler_window, IDC_PROFILE_START, text, sizeof text);
    EXPECT_STREQ(text, "Start");
    SendMessageA(profiler_window, WM_COMMAND, MAKEWPARAM(IDC_PROFILE_START, BN_CLICKED), 0);
    EXPECT_TRUE(profiling());
    GetDlgItemTextA(profiler_window, IDC_PROFILE_START, text, sizeof text);
    EXPECT_STREQ(text, "Stop");
    steps(40);
    refresh_debug_windows();
    // By inclusive cycles: [top] holds everything, then outer, then inner.
    ASSERT_GE(list_view_count(profiler_window, IDC_PROFILE_LIST), 3);
    EXPECT_EQ(list_view_text(profiler_window, IDC_PROFILE_LIST, 0, 0), "[top]");
    EXPECT_EQ(list_view_text(profiler_window, IDC_PROFILE_LIST, 1, 0), "outer");
    EXPECT_EQ(list_view_text(profiler_window, IDC_PROFILE_LIST, 1, 1), "1030h");
    EXPECT_EQ(list_view_text(profiler_window, IDC_PROFILE_LIST, 1, 2), "1");
    EXPECT_EQ(list_view_text(profiler_window, IDC_PROFILE_LIST, 2, 0), "inner");
    // A click on Exclusive sorts by it: inner, which loops, leads.
    notify(profiler_window, IDC_PROFILE_LIST, LVN_COLUMNCLICK, -1, 3);
    EXPECT_EQ(list_view_text(profiler_window, IDC_PROFILE_LIST, 0, 0), "inner");
    // Again: the least first.
    notify(profiler_window, IDC_PROFILE_LIST, LVN_COLUMNCLICK, -1, 3);
    EXPECT_NE(list_view_text(profiler_window, IDC_PROFILE_LIST, 0, 0), "inner");
    SendMessageA(profiler_window, WM_COMMAND, MAKEWPARAM(IDC_PROFILE_START, BN_CLICKED), 0);
    EXPECT_FALSE(profiling());
    SendMessageA(profiler_window, WM_COMMAND, MAKEWPARAM(IDC_PROFILE_RESET, BN_CLICKED), 0);
    EXPECT_EQ(list_view_count(profiler_window, IDC_PROFILE_LIST), 0);
}

TEST_F(ProgramWindowsTest, EveryProfilerColumnShowsWithItsTitleAtTheOpeningSize) {
    ASSERT_NE(create_profiler_window(), nullptr);
    HWND list = GetDlgItem(profiler_window, IDC_PROFILE_LIST);
    RECT client;
    ASSERT_TRUE(GetClientRect(list, &client));
    const char* const titles[] = {"Function", "Address", "Calls", "Exclusive", "Inclusive", "Min", "Max"};
    int total = 0;
    for (int c = 0; c < 7; ++c) {
        char text[32] = {};
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = text;
        column.cchTextMax = sizeof text;
        ASSERT_TRUE(SendMessageA(list, LVM_GETCOLUMNA, c, reinterpret_cast<LPARAM>(&column))) << c;
        EXPECT_STREQ(text, titles[c]);
        const int title = static_cast<int>(SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(titles[c])));
        EXPECT_GT(column.cx, title + 8) << titles[c];  // the title and the header's margins
        total += column.cx;
    }
    // Room is left for a vertical scroll bar, which a long table brings.
    EXPECT_LE(total, client.right - GetSystemMetrics(SM_CXVSCROLL));
}

TEST_F(ProgramWindowsTest, DisasmToFileShowsTheLogsDataAsDbRows) {
    HWND disasm = create_disasm_window();
    ASSERT_NE(disasm, nullptr);
    debug_windows[WIN_DISASM] = disasm;
    // 1040h: MOVW rr2,#1050h; MOV r1,@rr2; BR T,$  and the data byte at 1050h.
    const uint8_t code[] = {0x7A, 0x10, 0x50, 0x38, 0x0A, 0xD8, 0xFE};
    std::memcpy(EXTERNAL_ROM + 0x1040, code, sizeof code);
    EXTERNAL_ROM[0x1050] = 0x49;  // would read as a CALL
    pc = 0x1040;
    set_code_data_log(true);
    steps(4);
    SendMessageA(disasm, WM_COMMAND, MAKEWPARAM(ID_DISASM_DATA_AS_DB, 0), 0);
    EXPECT_TRUE(disasm_data_as_db);
    refresh_debug_windows();
    const UINT state = GetMenuState(GetMenu(disasm), ID_DISASM_DATA_AS_DB, MF_BYCOMMAND);
    EXPECT_TRUE(state & MF_GRAYED) << "the current choice is greyed";
    ASSERT_TRUE(debugger_disasm_to_file("data.txt", "1050", "1051"));
    char line[256] = {};
    std::FILE* f = std::fopen("data.txt", "r");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    std::fclose(f);
    std::remove("data.txt");
    EXPECT_NE(std::strstr(line, "DB 49h"), nullptr) << line;
    SendMessageA(disasm, WM_COMMAND, MAKEWPARAM(ID_DISASM_DATA_AS_CODE, 0), 0);
    EXPECT_FALSE(disasm_data_as_db);
}

}  // namespace
