// The register, memory, watch and breakpoint windows and the conditional breakpoint
// dialog as Windows builds them from their templates, driven by control id: the texts
// read back from the lists, edit boxes typed into, menu and context-menu commands sent,
// and small console programs run with cpu_step to see what the edits did.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/machine.h"
#include "core/registers.h"
#include "core/startup.h"
#include "cpu/cpu.h"
#include "debugger/breakpoints.h"
#include "platform/win32/debug_windows/cond_bp_dialog.h"
#include "platform/win32/debug_windows/debug_windows.h"
#include "debugger/disasm.h"
#include "debugger/format.h"
#include "debugger/memory_view.h"
#include "debugger/symbols.h"
#include "debugger/trace.h"
#include "sound/sound.h"
#include "platform/win32/main_window.h"
#include "platform/win32/resource.h"
#include "app/settings.h"
#include "tests/win/list_pixels.h"
#include "tests/win/list_view.h"

namespace {

// Text and caption of each box raised while record_box is hooked, in order. SetUp empties the list
// after the machine reset, so the counts a test checks start from zero.
std::vector<std::pair<std::string, std::string>> boxes;
// Stands in for the real box, so a modal window cannot stop the run. The 1 it returns is the value
// Windows gives IDOK, so the code under test goes on as if OK had been pressed.
int record_box(const char* text, const char* caption, unsigned) {
    boxes.emplace_back(text, caption);
    return 1;
}

// The length is asked for first because LB_GETTEXT copies the whole string without knowing the
// buffer's size: 255 characters and the terminator fit, 256 give "(too long)". For a line that
// does not exist both messages return LB_ERR (-1) and the zeroed buffer comes back as "". An empty
// line and an absent one therefore look the same here, and a test that must tell them apart also
// checks list_box_count.
std::string list_box_line(HWND window, int id, int line) {
    char text[256] = {};
    if (SendDlgItemMessageA(window, id, LB_GETTEXTLEN, line, 0) >= static_cast<LRESULT>(sizeof text)) return "(too long)";
    SendDlgItemMessageA(window, id, LB_GETTEXT, line, reinterpret_cast<LPARAM>(text));
    return text;
}
int list_box_count(HWND window, int id) { return static_cast<int>(SendDlgItemMessageA(window, id, LB_GETCOUNT, 0, 0)); }


// Reads a control by its dialog id: the text of an edit box or static, cut at 255 characters.
std::string item_text(HWND window, int id) {
    char text[256] = {};
    GetDlgItemTextA(window, id, text, sizeof text);
    return text;
}

// A high word of 0 and no control handle is the form in which a menu choice arrives. SendMessage
// returns after the handler has run, so a test can check the effect on its next line.
void command(HWND window, int id) { SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

// The user clicks into an edit box and types: the box gets the focus, then its text changes.
void type_into(HWND window, int id, const char* text) {
    // Only the notification is sent; the keyboard focus itself does not move. The window needs it
    // because an emptied box goes back to the value it had at focus. The new text then makes the
    // edit control report the change to its parent by itself.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, EN_SETFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
    SetDlgItemTextA(window, id, text);
}

// BM_CLICK has the button act out a press and release and notify its parent. A click on OK or
// Cancel may destroy the dialog before this returns, so callers look at cond_bp_dialog again
// afterwards instead of using an old handle.
void click_button(HWND window, int id) { SendMessageA(GetDlgItem(window, id), BM_CLICK, 0, 0); }

// A left click on row `row` of a list view: the row becomes selected, then NM_CLICK.
void click_row(HWND window, int id, int row) {
    // The state is set before the notification, as with a real click, so that a handler finds the
    // row selected whether it asks the list or reads iItem.
    HWND list = GetDlgItem(window, id);
    ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    NMITEMACTIVATE click{};
    click.hdr.hwndFrom = list;
    click.hdr.idFrom = static_cast<UINT_PTR>(id);
    click.hdr.code = NM_CLICK;
    click.iItem = row;
    SendMessageA(window, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&click));
}

// LB_SETCURSEL changes the selection silently; the list box sends LBN_SELCHANGE for user input
// alone. Without the second message the window would not learn of the new line and its edit box
// would stay as it was.
void select_line(HWND window, int id, int line) {
    SendDlgItemMessageA(window, id, LB_SETCURSEL, line, 0);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

// Handles what is queued now and returns without waiting. A WM_QUIT is taken out and dropped, so
// it cannot end a message loop that runs later in the same process.
void drain_messages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        if (message.message != WM_QUIT) DispatchMessageA(&message);
}

// The memory window's byte columns 0-7.
constexpr int byte_lists[8] = {IDC_MEM_BYTE0_LIST, IDC_MEM_BYTE1_LIST, IDC_MEM_BYTE2_LIST, IDC_MEM_BYTE3_LIST,
                               IDC_MEM_BYTE4_LIST, IDC_MEM_BYTE5_LIST, IDC_MEM_BYTE6_LIST, IDC_MEM_BYTE7_LIST};
// The columns from left to right. MemoryWindowListsAreAlignedColumns pairs this order with its
// table of widths and chains the edges along it, so the order matters as much as the contents.
constexpr int all_lists[MEM_COLUMNS] = {IDC_MEM_ADDRESS_LIST, IDC_MEM_SYMBOL_LIST, IDC_MEM_BYTE0_LIST,
                                        IDC_MEM_BYTE1_LIST,   IDC_MEM_BYTE2_LIST,  IDC_MEM_BYTE3_LIST,
                                        IDC_MEM_BYTE4_LIST,   IDC_MEM_BYTE5_LIST,  IDC_MEM_BYTE6_LIST,
                                        IDC_MEM_BYTE7_LIST,   IDC_MEM_CHAR_LIST};

// The windows are created hidden, as open_debug_window creates them before showing
// them (wine waits for a window manager whenever a shown window goes away). Each test
// starts from a reset machine with all four windows open and empty tables.
class DataWindowsTest : public ::testing::Test {
protected:
    // The list view class must be registered before a dialog template that uses it is
    // instantiated, or the window creation fails. The machine memory is allocated once and shared
    // by the tests, and SetUp refills it for each one.
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
        InitCommonControlsEx(&controls);
        if (!machine_memory_ready()) alloc_machine_memory();
    }
    // A failed assertion here ends SetUp and GoogleTest leaves out the test body, but TearDown
    // still runs. That is why TearDown checks each window slot before destroying it.
    void SetUp() override {
        ASSERT_TRUE(machine_memory_ready());
        // The debugger's state lives in globals that outlast a test. It is put back by hand, so
        // the result of a test does not depend on which one ran before it.
        close_trace();
        breakpoint_count = 0;
        watch_count = 0;
        break_flag = false;
        run_permission = true;
        hex_display = true;
        rf_labels = false;
        bram_enabled = false;
        mbox_wrrom = false;
        mem_type = 0;
        mem_view_address = 0;
        mem_has_selection = false;
        mem_word_mode = false;
        mem_clicked_column = 0;
        cond_bp_write = false;
        cond_bp_any = true;
        clear_symbols();
        // Memory as it is at start-up (a reset keeps memory).
        std::memset(INTERNAL_RAM, 0, INTERNAL_RAM_SIZE);
        std::memset(EXTERNAL_RAM, 0, EXTERNAL_RAM_SIZE);
        // Tests rely on this fill: an untouched ROM byte shows as "FFh" in the byte columns and as
        // "?" in the character column.
        std::memset(EXTERNAL_ROM, 0xFF, EXTERNAL_ROM_SIZE);
        std::memset(VIDEO_RAM, 0, VIDEO_RAM_SIZE);
        std::memset(DUMMY_MEM, 0, DUMMY_MEM_SIZE);
        machine_reset();
        update_step_hooks();
        // Boxes are forgotten after the reset, and the hook is in place before the windows are
        // created, so a box raised during creation is recorded instead of shown.
        boxes.clear();
        message_box_hook = record_box;
        open(WIN_REG, create_register_window);
        open(WIN_MEM, create_memory_window);
        open(WIN_WATCH, create_watch_window);
        open(WIN_BP, create_breakpoint_window);
    }
    // The dialog goes first, then the four windows, whose indices run without a gap from WIN_REG
    // to WIN_BP. Messages left over from their destruction are handled while the hook is still
    // set, so a late box cannot block the run.
    void TearDown() override {
        destroy_cond_bp_dialog();
        for (int i = WIN_REG; i <= WIN_BP; ++i)
            if (debug_windows[i]) DestroyWindow(debug_windows[i]);
        drain_messages();
        message_box_hook = nullptr;
    }
    // A slot that is already filled is kept, so the window's own cleanup has to put null back for
    // the next test to get a fresh one. A failed assertion returns from this helper alone and
    // SetUp carries on, but GoogleTest counts it as fatal and leaves out the test body.
    void open(int index, HWND (*create)()) {
        if (!debug_windows[index]) debug_windows[index] = create();
        ASSERT_NE(debug_windows[index], nullptr) << "window " << index << " error " << GetLastError();
    }
    // What refresh_debug_windows does for these windows.
    static void refresh() {
        // The windows that show register and memory values are refreshed inside
        // without_breakpoints; the breakpoint list, which shows the breakpoint table, is refreshed
        // outside it. Tests call this after changing state, because the lists are compared as they
        // stand after a refresh.
        set_memory_scroll_position();
        without_breakpoints([] {
            refresh_register_window();
            refresh_watch_window();
            refresh_memory_window();
        });
        refresh_breakpoint_window();
    }
    // Puts a small program straight into the array, past the CPU's write path. The caller keeps
    // the range inside INTERNAL_RAM and sets pc itself.
    static void load(uint16_t at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) INTERNAL_RAM[at++] = b;
    }
    // Starting at -1 makes the search include row 0. The result is -1 when no row is selected.
    int selected_row_of(int id) const {
        return static_cast<int>(SendDlgItemMessageA(mem(), id, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    }
    // The accessors read the slot at each call, so once a window is closed and its slot cleared
    // they give null and not a stale handle.
    HWND reg() const { return debug_windows[WIN_REG]; }
    HWND mem() const { return debug_windows[WIN_MEM]; }
    HWND watch() const { return debug_windows[WIN_WATCH]; }
    HWND bp() const { return debug_windows[WIN_BP]; }
};

std::string caption(HWND window) {
    char text[128] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

TEST_F(DataWindowsTest, TemplatesGiveCaptionsAndControls) {
    EXPECT_EQ(caption(reg()), "Register Window.");
    EXPECT_EQ(caption(mem()), "Memory Window.");
    EXPECT_EQ(caption(watch()), "Watch Window.");
    EXPECT_EQ(caption(bp()), "Breakpoint Window");
    for (int id : {IDC_REG_LIST, IDC_REG_FLAGS, IDC_REG_EDIT}) EXPECT_NE(GetDlgItem(reg(), id), nullptr) << id;
    for (int id : all_lists) EXPECT_NE(GetDlgItem(mem(), id), nullptr) << id;
    for (int id : {IDC_MEM_GOTO, IDC_MEM_MODIFY, IDC_MEM_SCROLL}) EXPECT_NE(GetDlgItem(mem(), id), nullptr) << id;
    EXPECT_EQ(item_text(mem(), IDC_MEM_GOTO_LABEL), "Go to...");
    EXPECT_EQ(item_text(mem(), IDC_MEM_MODIFY_LABEL), "Modify...");
    EXPECT_EQ(list_box_count(watch(), IDC_WATCH_LIST), 8) << "the watch window starts with 8 empty lines";
    EXPECT_EQ(list_box_line(watch(), IDC_WATCH_LIST, 0), "");

    // The breakpoint window's two columns.
    char title[32] = {};
    // The mask names the fields the control fills in. The structure and the title buffer serve
    // both columns, so the second call overwrites the first result and the checks must stay
    // between the calls.
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = title;
    column.cchTextMax = sizeof title;
    ASSERT_TRUE(SendDlgItemMessageA(bp(), IDC_BP_LIST, LVM_GETCOLUMNA, 0, reinterpret_cast<LPARAM>(&column)));
    EXPECT_STREQ(title, "Addr");
    EXPECT_EQ(column.cx, 60);
    ASSERT_TRUE(SendDlgItemMessageA(bp(), IDC_BP_LIST, LVM_GETCOLUMNA, 1, reinterpret_cast<LPARAM>(&column)));
    EXPECT_STREQ(title, "Conditions");
    EXPECT_EQ(column.cx, 100);
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(bp(), IDC_BP_LIST), GWL_STYLE) & LVS_SINGLESEL);

    // The Type menu with the view's item greyed.
    HMENU type = GetSubMenu(GetMenu(mem()), 0);
    ASSERT_NE(type, nullptr);
    const char* names[] = {"&Logical", "&Physical", "&VRAM", "&BRAM"};
    const UINT ids[] = {ID_MEM_LOGICAL, ID_MEM_PHYSICAL, ID_MEM_VRAM, ID_MEM_BRAM};
    for (int i = 0; i < 4; ++i) {
        char text[32] = {};
        GetMenuStringA(type, i, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, names[i]);
        EXPECT_EQ(GetMenuItemID(type, i), ids[i]);
        // SetUp chose view 0, so the first item, Logical, must be the greyed one and the other
        // three must be live.
        EXPECT_EQ((GetMenuState(type, i, MF_BYPOSITION) & MF_GRAYED) != 0, i == 0) << names[i];
    }
}

// The command ids are written out as numbers and not by name, so renumbering them in the resource
// header shows up here. The menus come straight from the resources; the open windows play no part.
TEST_F(DataWindowsTest, ContextMenuResourcesHoldTheirItems) {
    struct Menu {
        int id;
        std::vector<std::pair<const char*, UINT>> items;
        // Runs parallel to items, one entry per line: {0, 1} means that Remove is live and Modify
        // is greyed.
        std::vector<bool> grayed;
    };
    const Menu menus[] = {
        {IDR_REGISTER_MENU, {{"Inc", 40008}, {"Dec", 40009}, {"Watch", 40031}, {"Add BP", 40070}}, {0, 0, 0, 0}},
        {IDR_MEMORY_CONTEXT,
         {{"Inc", 40035}, {"Dec", 40036}, {"Modify", 40037}, {"Watch", 40038}, {"Add BP", 40071}, {"Byte", 40039},
          {"Word", 40040}},
         {0, 0, 0, 0, 0, 0, 0}},
        {IDR_WATCH_MENU, {{"Remove", 40032}, {"Modify", 40033}}, {0, 1}},
        {IDR_BREAKPOINT_MENU, {{"Remove", 40045}, {"Modify", 40046}}, {0, 1}},
    };
    for (const Menu& m : menus) {
        // The module is the test program itself, so the program's resources must be linked into
        // it.
        HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(m.id));
        ASSERT_NE(menu, nullptr) << m.id;
        // A context menu is stored as a bar whose first submenu is the popup. Destroying the bar
        // frees the popup with it.
        HMENU popup = GetSubMenu(menu, 0);
        ASSERT_NE(popup, nullptr) << m.id;
        ASSERT_EQ(GetMenuItemCount(popup), static_cast<int>(m.items.size())) << m.id;
        for (size_t i = 0; i < m.items.size(); ++i) {
            char text[32] = {};
            GetMenuStringA(popup, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            EXPECT_STREQ(text, m.items[i].first) << m.id;
            EXPECT_EQ(GetMenuItemID(popup, static_cast<int>(i)), m.items[i].second) << m.id;
            EXPECT_EQ((GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) != 0, m.grayed[i]);
        }
        DestroyMenu(menu);
    }
}

// ---- Register window ----

TEST_F(DataWindowsTest, RegisterWindowListsEveryRegisterAndTheFlags) {
    // 41h is 0100 0001 in binary. The flags line prints the bits from 7 down to 0, a set bit as a
    // capital, which gives "cZsvdhbI" with bits 6 and 0 set.
    reg_file[PS1] = 0x41;
    reg_file[SYS] = 0x00;
    reg_file[MMU2] = 0x3C;
    refresh();
    ASSERT_EQ(list_box_count(reg(), IDC_REG_LIST), 128);
    // The line index is the register number. Names are padded on the left to six characters, while
    // 18h has no name and appears as its number without padding.
    EXPECT_EQ(list_box_line(reg(), IDC_REG_LIST, 0x05), "   R05 : 00h");
    EXPECT_EQ(list_box_line(reg(), IDC_REG_LIST, MMU2), "  MMU2 : 3Ch");
    EXPECT_EQ(list_box_line(reg(), IDC_REG_LIST, 0x18), "R18h : 00h");
    EXPECT_EQ(list_box_line(reg(), IDC_REG_LIST, 0x7F), "SG1W15 : 00h");
    EXPECT_EQ(item_text(reg(), IDC_REG_FLAGS), "PS1:cZsvdhbI\r\nSYS:00h");
    hex_display = false;
    refresh();
    // 3Ch is 60, printed in decimal with three digits and without the h.
    EXPECT_EQ(list_box_line(reg(), IDC_REG_LIST, MMU2), "  MMU2 : 060");
    EXPECT_EQ(list_box_count(reg(), IDC_REG_LIST), 128) << "lines are replaced, not added";

    // The static text is drawn yellow.
    HDC dc = CreateCompatibleDC(nullptr);
    // A static control sends this message to its parent before it paints, and the parent sets the
    // colours in the device context passed along. A memory context stands in for the control's, so
    // the colour can be read back without painting.
    SendMessageA(reg(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(GetDlgItem(reg(), IDC_REG_FLAGS)));
    // A COLORREF holds red in the lowest byte, then green, then blue, so 0000FFFFh is full red and
    // green: yellow.
    EXPECT_EQ(GetTextColor(dc), static_cast<COLORREF>(0x0000FFFF));
    DeleteDC(dc);
}

// The whole path of an edit: the selected line fills the box, typing writes the register, and the
// instruction at 0300h then copies the new value to 80h. The instruction is three bytes long, so
// pc ends at 0303h.
TEST_F(DataWindowsTest, EditedR5IsUsedByTheNextInstruction) {
    load(0x0300, {0x48, 0x05, 0x80, 0xFF});  // MOV R80h,R05h; NOP
    pc = 0x0300;
    INTERNAL_RAM[0x05] = 0x11;
    refresh();
    select_line(reg(), IDC_REG_LIST, 5);
    EXPECT_EQ(item_text(reg(), IDC_REG_EDIT), "11") << "the selected register's value without h";
    // Putting the value into the box changes its text just as typing does. This checks that the
    // window tells its own filling from the user's.
    EXPECT_EQ(INTERNAL_RAM[0x05], 0x11) << "showing the value writes nothing";
    type_into(reg(), IDC_REG_EDIT, "3C");
    EXPECT_EQ(INTERNAL_RAM[0x05], 0x3C);
    refresh();
    EXPECT_EQ(list_box_line(reg(), IDC_REG_LIST, 5), "   R05 : 3Ch");
    EXPECT_EQ(SendDlgItemMessageA(reg(), IDC_REG_LIST, LB_GETCURSEL, 0, 0), 5) << "the selection survives a refresh";
    cpu_step();
    EXPECT_EQ(INTERNAL_RAM[0x80], 0x3C);
    EXPECT_EQ(pc, 0x0303);
}

TEST_F(DataWindowsTest, RegisterEditBoxBadInput) {
    select_line(reg(), IDC_REG_LIST, 5);
    // Set after the line was selected, so the box still holds the older value. The empty case
    // below expects 22h, which shows that the value is taken at focus and not at selection.
    INTERNAL_RAM[0x05] = 0x22;
    struct Case {
        const char* text;
        bool hex;
        uint8_t value;
    };
    const std::string very_long(300, '7');
    // The number is parsed first and its low byte stored: 1FFh gives FFh, 256 is 100h and gives
    // 00h, and -1 wraps to FFFFFFFFh and gives FFh. Text without a leading digit counts as 0.
    const Case cases[] = {
        {"7f", true, 0x7F},  {"", true, 0x22},        // empty: the value at focus
        {"12zz", true, 0x12}, {"zz", true, 0x00},    // digits up to the first other character
        {"1FF", true, 0xFF},  {"255", false, 255},  {"256", false, 0},
        {very_long.c_str(), true, 0xFF},             // far too long: a 32-bit overflow is FFFFFFFFh
        {"-1", false, 0xFF},
    };
    for (const Case& c : cases) {
        hex_display = c.hex;
        type_into(reg(), IDC_REG_EDIT, c.text);
        EXPECT_EQ(INTERNAL_RAM[0x05], c.value) << "\"" << std::string(c.text).substr(0, 20) << "\"";
        SetDlgItemTextA(reg(), IDC_REG_EDIT, "22");  // back to 22h for the next case
        // The text "22" is read in the current format: 22h in hex, but 22 (16h) in decimal. The
        // next line therefore puts 22h back directly, so each case starts from the same byte.
        EXPECT_EQ(INTERNAL_RAM[0x05], hex_display ? 0x22 : 22);
        INTERNAL_RAM[0x05] = 0x22;
    }
}

TEST_F(DataWindowsTest, RegisterContextCommands) {
    refresh();
    // SetUp does not empty the sound queue, so the test counts from the length it finds. Storing
    // 80h straight into reg_file adds no entry; the one expected below comes from Inc.
    const uint32_t queued = sound_queue_length();
    reg_file[SGC] = 0x80;
    select_line(reg(), IDC_REG_LIST, SGC);
    command(reg(), ID_REG_INC);
    ASSERT_EQ(sound_queue_length(), queued + 1) << "Inc on SGC reaches the sound queue";
    EXPECT_EQ(sound_queue_entry(queued).index, 0);
    EXPECT_EQ(sound_queue_entry(queued).value, 0x81);
    // Two steps down from 81h pass 80h and end at 7Fh, so the top bit is seen to change by plain
    // arithmetic.
    command(reg(), ID_REG_DEC);
    command(reg(), ID_REG_DEC);
    EXPECT_EQ(reg_file[SGC], 0x7F);

    command(reg(), ID_REG_WATCH);
    ASSERT_EQ(watch_count, 1);
    EXPECT_EQ(watches[0].type, WATCH_REG);
    EXPECT_EQ(watches[0].address, static_cast<uint32_t>(SGC));

    command(reg(), ID_REG_ADD_BP);
    ASSERT_NE(cond_bp_dialog, nullptr);
    EXPECT_EQ(IsDlgButtonChecked(cond_bp_dialog, IDC_BP_REGISTER), BST_CHECKED);
    // SGC is register 40h; the box shows the number in hex without the h.
    EXPECT_EQ(item_text(cond_bp_dialog, IDC_BP_REGISTER_ADDRESS), "40");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(cond_bp_dialog, IDC_BP_REGISTER_ADDRESS)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(cond_bp_dialog, IDC_BP_MEMORY_ADDRESS)));
    EXPECT_EQ(IsDlgButtonChecked(cond_bp_dialog, IDC_BP_READ), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(cond_bp_dialog, IDC_BP_ANY), BST_CHECKED);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(cond_bp_dialog, IDC_BP_VALUE)));
    HWND first = cond_bp_dialog;
    // Another register is selected while the dialog is open. The second Add BP must neither open a
    // second dialog nor overwrite what the first one holds, so the address stays 40.
    select_line(reg(), IDC_REG_LIST, 3);
    command(reg(), ID_REG_ADD_BP);
    EXPECT_EQ(cond_bp_dialog, first) << "at most one dialog";
    EXPECT_EQ(item_text(cond_bp_dialog, IDC_BP_REGISTER_ADDRESS), "40");

    // Register kind below 10h: a memory breakpoint at the working register's byte.
    reg_file[PS0] = 0x28;
    SetDlgItemTextA(cond_bp_dialog, IDC_BP_REGISTER_ADDRESS, "5");
    click_button(cond_bp_dialog, IDC_BP_WRITE);
    click_button(cond_bp_dialog, IDOK);
    EXPECT_EQ(cond_bp_dialog, nullptr) << "OK with good input closes the dialog";
    ASSERT_EQ(breakpoint_count, 1);
    EXPECT_EQ(breakpoints[0].type, BP_WRITE_MEM);
    // The working register's address is the value in PS0 plus its number: 28h + 5 = 2Dh.
    EXPECT_EQ(breakpoints[0].address, 0x2Du);
    EXPECT_EQ(breakpoints[0].value, BP_ANY_VALUE);

    command(reg(), ID_REG_ADD_BP);
    ASSERT_NE(cond_bp_dialog, nullptr);
    // The choice of Write is kept in a global that outlives the dialog. SetUp clears it, which is
    // why other tests find Read checked.
    EXPECT_EQ(IsDlgButtonChecked(cond_bp_dialog, IDC_BP_WRITE), BST_CHECKED) << "Write is remembered";
    click_button(cond_bp_dialog, IDCANCEL);
    EXPECT_EQ(cond_bp_dialog, nullptr);
    EXPECT_EQ(breakpoint_count, 1) << "Cancel adds nothing";

    // An index of -1 clears the selection of a list box. Inc then has no register to act on, and
    // SGC must keep its 7Fh.
    SendDlgItemMessageA(reg(), IDC_REG_LIST, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    command(reg(), ID_REG_INC);  // no selection: nothing
    EXPECT_EQ(reg_file[SGC], 0x7F);
}

TEST_F(DataWindowsTest, ClosingTheRegisterWindowForgetsIt) {
    // The cleared slot is what lets open() create the window again for the next test, and it keeps
    // TearDown from destroying a window that is already gone.
    SendMessageA(reg(), WM_CLOSE, 0, 0);
    EXPECT_EQ(debug_windows[WIN_REG], nullptr);
}

// ---- Memory window ----

TEST_F(DataWindowsTest, MemoryWindowListsAreAlignedColumns) {
    refresh();
    RECT first;
    GetWindowRect(GetDlgItem(mem(), all_lists[0]), &first);
    const int widths[MEM_COLUMNS] = {70, 70, 30, 30, 30, 30, 30, 30, 30, 30, 70};
    // Starts at the first list's left edge and then moves to each list's right edge in turn, so a
    // gap or an overlap between two neighbours is reported at the column where it begins.
    LONG right = first.left;
    const int rows = list_view_count(mem(), IDC_MEM_ADDRESS_LIST);
    EXPECT_GE(rows, 8) << "the template's height holds some rows";
    for (int c = 0; c < MEM_COLUMNS; ++c) {
        HWND list = GetDlgItem(mem(), all_lists[c]);
        RECT r;
        GetWindowRect(list, &r);
        EXPECT_EQ(r.top, first.top) << c;
        EXPECT_EQ(r.bottom, first.bottom) << c;
        EXPECT_EQ(r.left, right) << "column " << c << " starts where the previous one ends";
        right = r.right;
        EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0), widths[c]) << c;
        EXPECT_EQ(list_view_count(mem(), all_lists[c]), rows) << c;
        EXPECT_TRUE(GetWindowLongA(list, GWL_STYLE) & LVS_NOCOLUMNHEADER);
    }
    RECT client, scroll;
    GetClientRect(mem(), &client);
    // A null target converts from client to screen coordinates, the system GetWindowRect uses. The
    // count of 2 takes the RECT as its two corner points.
    MapWindowPoints(mem(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    GetWindowRect(GetDlgItem(mem(), IDC_MEM_SCROLL), &scroll);
    EXPECT_EQ(scroll.left, right);
    EXPECT_LE(scroll.right, client.right) << "nothing cut off at the right";
    EXPECT_LE(first.bottom, client.bottom);
    int low = -1, high = -1;
    GetScrollRange(GetDlgItem(mem(), IDC_MEM_SCROLL), SB_CTL, &low, &high);
    EXPECT_EQ(low, 0);
    // One position stands for 1/2048 of the view's space: 32 bytes of the 64 KB logical space,
    // 1024 bytes of the 2 MB physical one.
    EXPECT_EQ(high, 2048);
    EXPECT_EQ(item_text(mem(), IDC_MEM_MODIFY), "None.");
}

TEST_F(DataWindowsTest, MemoryRowsInTheLogicalView) {
    // Bank 3 puts physical 6000h (3 * 2000h) at logical 2000h, so the ROM bytes set below appear
    // in row 0.
    write_reg(MMU1, 3);
    EXTERNAL_ROM[0x6000] = 0x41;
    EXTERNAL_ROM[0x6001] = 0x0A;
    SymbolRecord symbol{};
    symbol.bank = 3;
    // The address is an offset within the bank: bank 3 plus 0008h is physical 6008h, logical
    // 2008h. That is row 1, where the name takes the place of the physical address.
    symbol.address = 0x0008;
    std::snprintf(symbol.name, sizeof symbol.name, "table");
    ASSERT_TRUE(insert_symbol(symbol));
    mem_view_address = 0x2000;
    refresh();
    EXPECT_EQ(list_view_text(mem(), IDC_MEM_ADDRESS_LIST, 0), "2000h:");
    EXPECT_EQ(list_view_text(mem(), IDC_MEM_SYMBOL_LIST, 0), "006000h:");
    EXPECT_EQ(list_view_text(mem(), IDC_MEM_SYMBOL_LIST, 1), "table");
    EXPECT_EQ(list_view_text(mem(), IDC_MEM_BYTE0_LIST, 0), "41h");
    EXPECT_EQ(list_view_text(mem(), IDC_MEM_BYTE1_LIST, 0), "0Ah");
    EXPECT_EQ(list_view_text(mem(), IDC_MEM_BYTE7_LIST, 0), "FFh");
    // 41h prints as A; 0Ah and the FFh bytes after it are not printable and become question marks.
    EXPECT_EQ(list_view_text(mem(), IDC_MEM_CHAR_LIST, 0), "A???????");
    EXPECT_EQ(list_view_text(mem(), IDC_MEM_ADDRESS_LIST, 1), "2008h:");
    EXPECT_EQ(GetScrollPos(GetDlgItem(mem(), IDC_MEM_SCROLL), SB_CTL), 0x2000 / 32);
}

TEST_F(DataWindowsTest, PhysicalByteChangedAndReadBackInTheLogicalView) {
    write_reg(MMU1, 3);  // logical 2000h-3FFFh show physical 6000h-7FFFh
    command(mem(), ID_MEM_PHYSICAL);
    EXPECT_EQ(mem_type, 1);
    HMENU type = GetSubMenu(GetMenu(mem()), 0);
    EXPECT_TRUE(GetMenuState(type, ID_MEM_PHYSICAL, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(type, ID_MEM_LOGICAL, MF_BYCOMMAND) & MF_GRAYED);
    type_into(mem(), IDC_MEM_GOTO, "6008");
    EXPECT_EQ(mem_view_address, 0x6008u);
    refresh();
    EXPECT_EQ(list_view_text(mem(), IDC_MEM_ADDRESS_LIST, 0), "006008h:");
    EXPECT_EQ(list_view_text(mem(), IDC_MEM_SYMBOL_LIST, 0), "") << "no symbol column outside the logical view";
    click_row(mem(), IDC_MEM_BYTE3_LIST, 1);  // 6008h + 3 + 8
    EXPECT_TRUE(mem_has_selection);
    EXPECT_EQ(mem_selected_address, 0x6013u);
    EXPECT_EQ(item_text(mem(), IDC_MEM_MODIFY), "FF") << "the value, without h";
    EXPECT_EQ(EXTERNAL_ROM[0x6013], 0xFF) << "filling the box writes nothing";
    type_into(mem(), IDC_MEM_MODIFY, "5C");
    EXPECT_EQ(EXTERNAL_ROM[0x6013], 0x5C);
    refresh();
    EXPECT_EQ(list_view_text(mem(), IDC_MEM_BYTE3_LIST, 1), "5Ch");
    // A refresh replaces the contents of the lists, yet the selected row must still match
    // mem_selected_address afterwards.
    EXPECT_EQ(selected_row_of(IDC_MEM_BYTE3_LIST), 1) << "the clicked column keeps its row";

    command(mem(), ID_MEM_LOGICAL);
    EXPECT_FALSE(mem_has_selection) << "a new view clears the selection";
    // Logical 2010h is physical 6010h, so column 3 of row 0 is 6013h, the byte written through the
    // physical view above.
    type_into(mem(), IDC_MEM_GOTO, "2010");
    refresh();
    EXPECT_EQ(item_text(mem(), IDC_MEM_MODIFY), "None.");
    EXPECT_EQ(list_view_text(mem(), IDC_MEM_ADDRESS_LIST, 0), "2010h:");
    EXPECT_EQ(list_view_text(mem(), IDC_MEM_BYTE3_LIST, 0), "5Ch");
    EXPECT_EQ(list_view_text(mem(), IDC_MEM_SYMBOL_LIST, 0), "006010h:");
    // type_into announces the focus first, while the view is at 2010h, and that is the address the
    // emptied box falls back to.
    type_into(mem(), IDC_MEM_GOTO, "");
    EXPECT_EQ(mem_view_address, 0x2010u) << "an empty box restores the address at focus";
}

TEST_F(DataWindowsTest, ModifyBoxBadInput) {
    // Logical E000h is the first byte of EXTERNAL_RAM, so the array shows directly what the box
    // wrote.
    type_into(mem(), IDC_MEM_GOTO, "E000");
    refresh();
    type_into(mem(), IDC_MEM_MODIFY, "12");
    EXPECT_EQ(EXTERNAL_RAM[0], 0x00) << "nothing is written without a selected byte";
    click_row(mem(), IDC_MEM_BYTE0_LIST, 0);
    // Changed behind the window's back after the click, so the empty case can succeed only by
    // reading the byte again at focus.
    EXTERNAL_RAM[0] = 0x33;
    const std::string very_long(200, 'F');
    struct Case {
        const char* text;
        bool hex;
        uint8_t value;
    };
    // The low byte of the parsed number is stored: 300 is 12Ch and gives 2Ch. Parsing stops at the
    // first character that is no digit, so "9x9" gives 9, while a leading 0x is accepted in hex.
    const Case cases[] = {
        {"7f", true, 0x7F},   {"", true, 0x33},   {"zz", true, 0x00},  {"9x9", true, 0x09},
        {"1FF", true, 0xFF},  {very_long.c_str(), true, 0xFF},         {"255", false, 255},
        {"300", false, 300 & 0xFF},                {"0x41", true, 0x41},
    };
    for (const Case& c : cases) {
        hex_display = c.hex;
        type_into(mem(), IDC_MEM_MODIFY, c.text);
        EXPECT_EQ(EXTERNAL_RAM[0], c.value) << "\"" << std::string(c.text).substr(0, 20) << "\"";
        EXTERNAL_RAM[0] = 0x33;
    }
    hex_display = true;
    refresh();
    EXPECT_EQ(list_view_text(mem(), IDC_MEM_BYTE0_LIST, 0), "33h");
}

TEST_F(DataWindowsTest, VramAndPhysicalEdgesOfTheSpace) {
    command(mem(), ID_MEM_VRAM);
    // Video RAM is 4000h bytes, and the address wraps inside it: 5000h - 4000h = 1000h.
    type_into(mem(), IDC_MEM_GOTO, "5000");
    refresh();
    EXPECT_EQ(list_view_text(mem(), IDC_MEM_ADDRESS_LIST, 0), "1000h:");
    HWND bar = GetDlgItem(mem(), IDC_MEM_SCROLL);
    // Position 2048 stands for the very end of the space. The view is held at the last full row
    // instead, 4000h - 8 = 3FF8h, and the row below it starts again at 0000h.
    SendMessageA(mem(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 2048), reinterpret_cast<LPARAM>(bar));
    refresh();
    EXPECT_EQ(list_view_text(mem(), IDC_MEM_ADDRESS_LIST, 0), "3FF8h:");
    EXPECT_EQ(list_view_text(mem(), IDC_MEM_ADDRESS_LIST, 1), "0000h:") << "rows wrap to the start";

    command(mem(), ID_MEM_PHYSICAL);
    // Dragging the thumb must act like releasing it. The physical space ends at 200000h, so the
    // last row is 1FFFF8h.
    SendMessageA(mem(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 2048), reinterpret_cast<LPARAM>(bar));
    refresh();
    EXPECT_EQ(list_view_text(mem(), IDC_MEM_ADDRESS_LIST, 0), "1FFFF8h:");
    SendMessageA(mem(), WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(mem_view_address, 0x1FFFF8u) << "line down stops at the last row";
    SendMessageA(mem(), WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(mem_view_address, 0x1FFFF0u);
    refresh();
    // 1FFFF0h / 1024 is a little under 2048 and is rounded down.
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 2047);
    // A page is one scroll position. From 2047 it goes to 2046, and the view lands on the start of
    // that position, 1FF800h, dropping the offset it had before.
    SendMessageA(mem(), WM_VSCROLL, MAKEWPARAM(SB_PAGEUP, 0), reinterpret_cast<LPARAM>(bar));
    EXPECT_EQ(mem_view_address, 2046u * 1024);

    // Go to beyond the space, in both number formats, and with junk.
    type_into(mem(), IDC_MEM_GOTO, "300010");
    EXPECT_EQ(mem_view_address, 0x100010u);
    hex_display = false;
    type_into(mem(), IDC_MEM_GOTO, "2097168");
    EXPECT_EQ(mem_view_address, 16u);
    // In decimal, "abc" has no leading digit and reads as 0.
    type_into(mem(), IDC_MEM_GOTO, "abc");
    EXPECT_EQ(mem_view_address, 0u);
    refresh();
    // Decimal addresses get seven digits here, enough for the highest physical address, 2097151.
    EXPECT_EQ(list_view_text(mem(), IDC_MEM_ADDRESS_LIST, 0), "0000000:");
}

TEST_F(DataWindowsTest, MemoryContextCommandsInByteAndWordMode) {
    EXTERNAL_RAM[0x00FF] = 0x12;
    EXTERNAL_RAM[0x0100] = 0xFF;
    // Byte column 7 of this row is E0FFh, so a word taken there runs across the row's end into
    // E100h.
    type_into(mem(), IDC_MEM_GOTO, "E0F8");
    refresh();
    click_row(mem(), IDC_MEM_BYTE7_LIST, 0);  // E0FFh
    command(mem(), ID_MEM_INC);
    EXPECT_EQ(EXTERNAL_RAM[0x00FF], 0x13);
    EXPECT_EQ(EXTERNAL_RAM[0x0100], 0xFF);
    command(mem(), ID_MEM_WORD);
    EXPECT_TRUE(mem_word_mode);
    // The word is stored high byte first: 13h at E0FFh and FFh at E100h make 13FFh, and one more
    // is 1400h. The byte-mode Inc before it had left E100h alone.
    command(mem(), ID_MEM_INC);
    EXPECT_EQ(EXTERNAL_RAM[0x00FF], 0x14) << "the carry reaches the high byte";
    EXPECT_EQ(EXTERNAL_RAM[0x0100], 0x00);
    command(mem(), ID_MEM_DEC);
    EXPECT_EQ(EXTERNAL_RAM[0x00FF], 0x13);
    EXPECT_EQ(EXTERNAL_RAM[0x0100], 0xFF);
    command(mem(), ID_MEM_WATCH);
    EXPECT_EQ(watch_count, 0) << "no watch in Word mode";
    command(mem(), ID_MEM_BYTE);
    command(mem(), ID_MEM_MODIFY);  // no action
    EXPECT_EQ(EXTERNAL_RAM[0x00FF], 0x13);
    command(mem(), ID_MEM_WATCH);
    ASSERT_EQ(watch_count, 1);
    EXPECT_EQ(watches[0].type, WATCH_LOGICAL);
    EXPECT_EQ(watches[0].address, 0xE0FFu);

    // Word mode in ROM: a CPU store with the write-to-ROM message.
    mbox_wrrom = true;
    type_into(mem(), IDC_MEM_GOTO, "12F8");
    refresh();
    click_row(mem(), IDC_MEM_BYTE7_LIST, 0);  // 12FFh
    command(mem(), ID_MEM_WORD);
    // The word covers 12FFh and 1300h, and each of its two byte stores raises its own box, the
    // logical address first and the physical one in brackets.
    command(mem(), ID_MEM_INC);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].first, "Write to ROM address: 12FFh (0012FFh)");
    EXPECT_EQ(boxes[1].first, "Write to ROM address: 1300h (001300h)");
    EXPECT_EQ(boxes[0].second, "Debug MBOX");
    break_flag = false;
}

TEST_F(DataWindowsTest, AWatchShowsTheValueTheProgramChanges) {
    load(0x0300, {0x7C, 0xE0, 0x00,   // MOVW rr4,#E000h
                  0xC0, 0x5A,         // MOV r0,#5Ah
                  0x39, 0x04,         // MOV @rr4,r0
                  0xFF});
    pc = 0x0300;
    type_into(mem(), IDC_MEM_GOTO, "E000");
    refresh();
    click_row(mem(), IDC_MEM_BYTE0_LIST, 0);
    command(mem(), ID_MEM_WATCH);
    refresh();
    EXPECT_EQ(list_box_line(watch(), IDC_WATCH_LIST, 0), "L:[E000h]=00h ");
    // Three steps run the two loads and the store; the fourth instruction is not reached.
    for (int i = 0; i < 3; ++i) cpu_step();
    refresh();
    EXPECT_EQ(list_box_line(watch(), IDC_WATCH_LIST, 0), "L:[E000h]=5Ah ");
    EXPECT_EQ(list_view_text(mem(), IDC_MEM_BYTE0_LIST, 0), "5Ah");
    // 5Ah is the letter Z; the zero bytes that follow have no printable form and show as question
    // marks.
    EXPECT_EQ(list_view_text(mem(), IDC_MEM_CHAR_LIST, 0), "Z???????");
}

TEST_F(DataWindowsTest, WatchWindowLinesAndRemove) {
    VIDEO_RAM[1] = 0x44;
    add_watch(WATCH_REG, MMU1);
    add_watch(WATCH_VRAM, 0x0001);
    add_watch(WATCH_PHYSICAL, 0x1FFFFF);
    watches[1].address = 0x4001;  // an offset beyond video RAM is shown within it
    refresh();
    // Texts are compared in full: register and logical lines end in a blank, video and physical
    // lines do not.
    EXPECT_EQ(list_box_line(watch(), IDC_WATCH_LIST, 0), "R:R25h=00h ");
    EXPECT_EQ(list_box_line(watch(), IDC_WATCH_LIST, 1), "V:[0001h]=44h");
    EXPECT_EQ(list_box_line(watch(), IDC_WATCH_LIST, 2), "P:[1FFFFFh]=FFh");
    EXPECT_EQ(list_box_count(watch(), IDC_WATCH_LIST), 7) << "8 empty lines, 3 replaced, the 4th deleted";

    // The physical watch is the last in the table, so removing it must leave the first two in
    // place. The loop below then searches the whole list, since the window keeps more lines than
    // there are watches.
    select_line(watch(), IDC_WATCH_LIST, 2);
    command(watch(), ID_WATCH_REMOVE);
    EXPECT_EQ(watch_count, 2);
    refresh();
    EXPECT_EQ(list_box_line(watch(), IDC_WATCH_LIST, 1), "V:[0001h]=44h");
    for (int i = 0; i < list_box_count(watch(), IDC_WATCH_LIST); ++i)
        EXPECT_EQ(list_box_line(watch(), IDC_WATCH_LIST, i).find("P:"), std::string::npos) << "no stale line " << i;
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DataWindowsTest, ConditionalWriteBreakpointFiresOnlyOnItsValue) {
    load(0x0300, {0x7C, 0xE0, 0x01,   // MOVW rr4,#E001h
                  0xC0, 0x41,         // MOV r0,#41h
                  0x39, 0x04,         // MOV @rr4,r0        (41h: no stop)
                  0xC0, 0x42,         // MOV r0,#42h
                  0x39, 0x04,         // MOV @rr4,r0        (42h: stop)
                  0xFF, 0xFF});
    pc = 0x0300;
    // The row starts at E000h, so column 1 is E001h, the address the program writes through rr4.
    // It is EXTERNAL_RAM[1] in the checks below.
    type_into(mem(), IDC_MEM_GOTO, "E000");
    refresh();
    click_row(mem(), IDC_MEM_BYTE1_LIST, 0);  // E001h
    command(mem(), ID_MEM_ADD_BP);
    HWND dialog = cond_bp_dialog;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(caption(dialog), "Conditional Breakpoint.");
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_BP_MEMORY), BST_CHECKED);
    EXPECT_EQ(item_text(dialog, IDC_BP_MEMORY_ADDRESS), "E001");
    EXPECT_EQ(item_text(dialog, IDC_BP_PHYS_MEM_ADDRESS), "") << "E001h is not banked";
    click_button(dialog, IDC_BP_WRITE);
    click_button(dialog, IDC_BP_NUMBER);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_BP_VALUE)));

    // Bad values keep the dialog open with the message.
    for (const char* bad : {"100", "1FFFF", "123456789012345678901234567890"}) {
        // 100h is the first value too large for a byte, and the long string does not fit a 32-bit
        // number either. Each refusal raises one box, hence the three expected afterwards.
        SetDlgItemTextA(dialog, IDC_BP_VALUE, bad);
        click_button(dialog, IDOK);
        EXPECT_EQ(cond_bp_dialog, dialog) << bad;
    }
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].first, "Meaningless invalid input error!");
    EXPECT_EQ(boxes[0].second, "Error");
    // An address beyond the kind's space.
    click_button(dialog, IDC_BP_VRAM);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_BP_VRAM_ADDRESS)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_BP_MEMORY_ADDRESS)));
    // 4000h is one past the last byte of video RAM. The value typed next is a good one, so only
    // the address can cause the refusal.
    SetDlgItemTextA(dialog, IDC_BP_VRAM_ADDRESS, "4000");
    SetDlgItemTextA(dialog, IDC_BP_VALUE, "42");
    click_button(dialog, IDOK);
    EXPECT_EQ(boxes.size(), 4u);
    EXPECT_EQ(breakpoint_count, 0);

    // Each kind has its own address box, so going back to Memory finds E001 still there, and the
    // value 42 typed for the failed attempt is used as well.
    click_button(dialog, IDC_BP_MEMORY);
    click_button(dialog, IDOK);
    EXPECT_EQ(cond_bp_dialog, nullptr);
    ASSERT_EQ(breakpoint_count, 1);
    EXPECT_EQ(breakpoints[0].address, 0xE001u);
    EXPECT_EQ(breakpoints[0].type, BP_WRITE_MEM);
    EXPECT_EQ(breakpoints[0].value, 0x42);
    refresh();
    ASSERT_EQ(list_view_count(bp(), IDC_BP_LIST), 1);
    EXPECT_EQ(list_view_text(bp(), IDC_BP_LIST, 0, 0), "E001h");
    EXPECT_EQ(list_view_text(bp(), IDC_BP_LIST, 0, 1), "WR MEM 42h");

    // These steps load rr4, load 41h and store it: the address matches but the value does not. Of
    // the next two, the first loads 42h and the second stores it, so the flag is checked after
    // each.
    for (int i = 0; i < 3; ++i) cpu_step();
    EXPECT_FALSE(break_flag) << "41h written";
    EXPECT_EQ(EXTERNAL_RAM[1], 0x41);
    cpu_step();
    EXPECT_FALSE(break_flag);
    cpu_step();
    EXPECT_TRUE(break_flag) << "42h written";
    EXPECT_EQ(EXTERNAL_RAM[1], 0x42);
    break_flag = false;

    // Remove from the breakpoint window's context menu.
    add_breakpoint(0x1234, BP_EXEC_PHYSICAL | BP_DISABLED, BP_ANY_VALUE, false);
    refresh();
    ASSERT_EQ(list_view_count(bp(), IDC_BP_LIST), 2);
    EXPECT_EQ(list_view_text(bp(), IDC_BP_LIST, 1, 0), "001234h");
    EXPECT_EQ(list_view_text(bp(), IDC_BP_LIST, 1, 1), "(Disabled) EXE PHYSICAL");
    click_row(bp(), IDC_BP_LIST, 0);
    command(bp(), ID_BP_REMOVE);
    refresh();
    ASSERT_EQ(breakpoint_count, 1);
    ASSERT_EQ(list_view_count(bp(), IDC_BP_LIST), 1);
    // The disabled breakpoint has moved up to row 0: removal closes the gap in the table.
    EXPECT_EQ(list_view_text(bp(), IDC_BP_LIST, 0, 0), "001234h");
}

TEST_F(DataWindowsTest, AddBpFromEachMemoryView) {
    write_reg(MMU1, 3);
    struct Case {
        int view_item;
        const char* go_to;
        int kind_button, kind_box;
        const char* address;
    };
    // Each address is the start of an eight-byte row, so clicking byte 0 of row 0 selects exactly
    // the address typed. The logical view must stay last, because the loop leaves its dialog open
    // for the steps that follow.
    const Case cases[] = {
        {ID_MEM_PHYSICAL, "1FFFF8", IDC_BP_PHYS_MEM, IDC_BP_PHYS_MEM_ADDRESS, "1FFFF8"},
        {ID_MEM_VRAM, "3FF8", IDC_BP_VRAM, IDC_BP_VRAM_ADDRESS, "3FF8"},
        {ID_MEM_BRAM, "1FFF8", IDC_BP_BRAM, IDC_BP_BRAM_ADDRESS, "01FFF8"},
        {ID_MEM_LOGICAL, "2000", IDC_BP_MEMORY, IDC_BP_MEMORY_ADDRESS, "2000"},
    };
    for (const Case& c : cases) {
        command(mem(), c.view_item);
        type_into(mem(), IDC_MEM_GOTO, c.go_to);
        refresh();
        click_row(mem(), IDC_MEM_BYTE0_LIST, 0);
        command(mem(), ID_MEM_ADD_BP);
        ASSERT_NE(cond_bp_dialog, nullptr) << c.go_to;
        EXPECT_EQ(IsDlgButtonChecked(cond_bp_dialog, c.kind_button), BST_CHECKED) << c.go_to;
        EXPECT_EQ(item_text(cond_bp_dialog, c.kind_box), c.address);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(cond_bp_dialog, c.kind_box)));
        if (c.view_item == ID_MEM_LOGICAL) {
            // With MMU1 at 3, logical 2000h lies in a banked area, so the dialog also offers its
            // physical address, 3 * 2000h = 6000h.
            EXPECT_EQ(item_text(cond_bp_dialog, IDC_BP_PHYS_MEM_ADDRESS), "006000");
            break;  // keep the last one open
        }
        click_button(cond_bp_dialog, IDCANCEL);
    }
    // The banked address as a physical breakpoint.
    click_button(cond_bp_dialog, IDC_BP_PHYS_MEM);
    click_button(cond_bp_dialog, IDOK);
    ASSERT_EQ(breakpoint_count, 1);
    EXPECT_EQ(breakpoints[0].address, 0x6000u);
    EXPECT_EQ(breakpoints[0].type, BP_READ_PMEM);
    EXPECT_EQ(breakpoints[0].value, BP_ANY_VALUE);
    // The breakpoint holds a physical address while the read uses a logical one, so it can fire
    // only after the address has gone through MMU1.
    cpu_read(0x2000);
    EXPECT_TRUE(break_flag) << "a read of logical 2000h reaches physical 6000h";
    break_flag = false;
}

// The rows that the windows keep selected over a refresh (the clicked breakpoint, the
// clicked byte) are drawn highlighted while the keyboard is elsewhere, as it is once the
// console's main window has it back.
TEST_F(DataWindowsTest, SelectedRowsStayHighlightedWithoutTheFocus) {
    // Three breakpoints give row 1 a neighbour below it that must stay plain.
    add_breakpoint(0x1000, BP_EXEC_PHYSICAL, BP_ANY_VALUE, false);
    add_breakpoint(0x2000, BP_WRITE_MEM, BP_ANY_VALUE, false);
    add_breakpoint(0x3000, BP_WRITE_MEM, BP_ANY_VALUE, false);
    refresh();
    struct Case {
        HWND window;
        int list, row;
        int other_list;  // a list of the window in which nothing is selected
    };
    const Case cases[] = {
        {bp(), IDC_BP_LIST, 1, 0},
        {mem(), IDC_MEM_BYTE3_LIST, 2, IDC_MEM_ADDRESS_LIST},
        {mem(), IDC_MEM_ADDRESS_LIST, 0, IDC_MEM_CHAR_LIST},
    };
    for (const Case& c : cases) {
        click_row(c.window, c.list, c.row);
        refresh();
        HWND list = GetDlgItem(c.window, c.list);
        // Without a focused window the list must draw its selection as if it had the focus. A list
        // view left to itself uses another colour, or none, when it is not focused.
        SetFocus(nullptr);  // a dialog's first control takes the focus when it opens
        ASSERT_NE(GetFocus(), list);
        // Half is enough because the label's letters are drawn in a different colour on top.
        // highlighted_share gives -1 when it found no pixels to count, so the checks for 0 also
        // fail if the row was not visible.
        EXPECT_GE(highlighted_share(list, c.row), 50) << "list " << c.list << " row " << c.row;
        EXPECT_EQ(highlighted_share(list, c.row + 1), 0) << "list " << c.list << " row " << c.row + 1;
        if (c.other_list) {
            EXPECT_EQ(highlighted_share(GetDlgItem(c.window, c.other_list), c.row), 0) << c.other_list;
        }
    }
    // Without full-row selection only the first column of the row is highlighted.
    EXPECT_EQ(highlighted_share(GetDlgItem(bp(), IDC_BP_LIST), 1, 1), 0);
}

TEST_F(DataWindowsTest, WatchAndBreakpointListsFollowTheWindowSize) {
    for (HWND window : {watch(), bp()}) {
        SetWindowPos(window, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        HWND list = GetDlgItem(window, window == watch() ? IDC_WATCH_LIST : IDC_BP_LIST);
        RECT client, r;
        GetClientRect(window, &client);
        GetWindowRect(list, &r);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        // The list keeps a margin of 12 pixels to the right and bottom edges when the window is
        // resized.
        EXPECT_EQ(r.right, client.right - 12);
        EXPECT_EQ(r.bottom, client.bottom - 12);
    }
    // The number of rows that fit before the window grows by 160 pixels. The list holds as many
    // rows as it has room for, so its count afterwards must be larger.
    const int before = static_cast<int>(SendDlgItemMessageA(mem(), IDC_MEM_ADDRESS_LIST, LVM_GETCOUNTPERPAGE, 0, 0));
    RECT outer;
    GetWindowRect(mem(), &outer);
    SetWindowPos(mem(), nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top + 160,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    refresh();
    EXPECT_GT(list_view_count(mem(), IDC_MEM_ADDRESS_LIST), before) << "more rows in a taller window";
    EXPECT_EQ(list_view_count(mem(), IDC_MEM_CHAR_LIST), list_view_count(mem(), IDC_MEM_ADDRESS_LIST));
}

// ---- Not tests: a benchmark and a showcase for screenshots, run by name ----

TEST_F(DataWindowsTest, DISABLED_RefreshBenchmark) {
    // The DISABLED_ prefix keeps GoogleTest from running this unless disabled tests are asked for.
    // It prints timings, and its one check guards the setup, not the speed.
    RECT outer;
    GetWindowRect(mem(), &outer);
    SetWindowPos(mem(), nullptr, 0, 0, outer.right - outer.left, 720, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (int i = 0; i < 20; ++i) add_watch(WATCH_LOGICAL, 0xE000 + i);
    for (int i = 0; i < 20; ++i) add_breakpoint(0x2000 + i, BP_WRITE_MEM, BP_ANY_VALUE, false);
    // The first refresh creates the rows and stays outside the timing; the measured rounds replace
    // what is already there.
    refresh();
    const int rows = list_view_count(mem(), IDC_MEM_ADDRESS_LIST);
    const int rounds = 200;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) refresh();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rounds;
    std::printf("refresh of the register, watch, memory (%d rows x 11 lists) and breakpoint windows: %.3f ms "
                "(%.1f%% of a 16.7 ms frame)\n",
                rows, ms, ms * 100 / (1000.0 / 60));
    const std::pair<const char*, void (*)()> parts[] = {{"register", refresh_register_window},
                                                         {"watch", refresh_watch_window},
                                                         {"memory", refresh_memory_window},
                                                         {"breakpoint", refresh_breakpoint_window}};
    // Each part is timed alone inside without_breakpoints, the breakpoint window too, which
    // refresh() runs outside it. Setting the scroll position belongs to no part, so the parts need
    // not add up to the total.
    for (const auto& part : parts) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i) without_breakpoints(part.second);
        std::printf("  %s window: %.3f ms\n", part.first,
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / rounds);
    }
    // Shown, with every window painted after its refresh.
    for (HWND window : {reg(), mem(), watch(), bp()}) ShowWindow(window, SW_SHOWNOACTIVATE);
    // The first painting after the windows appear is done here, so it does not count in the first
    // measured round.
    drain_messages();
    const auto shown = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        refresh();
        // Without RDW_INVALIDATE this paints just the areas the refresh marked as changed. The
        // loop further down invalidates everything and so measures full repaints.
        for (HWND window : {reg(), mem(), watch(), bp()}) RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    const double painted =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - shown).count() / rounds;
    std::printf("refresh and paint of the four windows shown: %.3f ms (%.1f%% of a frame)\n", painted,
                painted * 100 / (1000.0 / 60));
    const char* names[] = {"register", "memory", "watch", "breakpoint"};
    int n = 0;
    for (HWND window : {reg(), mem(), watch(), bp()}) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < 20; ++i) RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        std::printf("  paint of the %s window: %.3f ms\n", names[n++],
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / 20);
    }
    // Makes sure the window really grew: with only a few rows the printed times would say little.
    EXPECT_GE(rows, 30);
}

TEST_F(DataWindowsTest, DISABLED_Showcase) {
    // Shows every window with some content for ZENTRIX_SHOWCASE_SECONDS (default 10).
    const char* seconds_text = std::getenv("ZENTRIX_SHOWCASE_SECONDS");
    // Text that is no number reads as 0, and the windows are then closed almost at once.
    const int seconds = seconds_text ? std::atoi(seconds_text) : 10;
    const char text[] = "Zentrix memory window: bytes, characters and symbols.\n\x01\x02\xff";
    // Physical 6000h is what the logical view shows at 2000h once MMU1 holds 3. The size counts
    // the terminating zero, and the control characters at the end show how unprintable bytes look.
    for (size_t i = 0; i < sizeof text; ++i) EXTERNAL_ROM[0x6000 + i] = static_cast<uint8_t>(text[i]);
    EXTERNAL_RAM[0] = 0x5A;
    write_reg(MMU1, 3);
    reg_file[PS1] = 0x41;
    SymbolRecord symbol{};
    symbol.bank = 3;
    std::snprintf(symbol.name, sizeof symbol.name, "Start");
    insert_symbol(symbol);
    mem_view_address = 0x2000;
    add_watch(WATCH_REG, MMU1);
    add_watch(WATCH_LOGICAL, 0xE000);
    add_watch(WATCH_VRAM, 0x0001);
    add_breakpoint(0x6000, BP_EXEC_PHYSICAL, BP_ANY_VALUE, false);
    add_breakpoint(0xE001, BP_WRITE_MEM, 0x42, false);
    add_breakpoint(0x2B, BP_WRITE_REG, BP_ANY_VALUE, false);
    const int places[4][2] = {{0, 0}, {250, 0}, {0, 380}, {300, 380}};
    int i = 0;
    for (HWND window : {reg(), mem(), watch(), bp()}) {
        // ZENTRIX_SHOWCASE_GROW=n: each window n pixels wider and taller than its template.
        const char* grow_text = std::getenv("ZENTRIX_SHOWCASE_GROW");
        const int grow = grow_text ? std::atoi(grow_text) : 0;
        RECT r;
        GetWindowRect(window, &r);
        // The windows stand in two columns and two rows. The right column and the lower row move
        // by the growth, so the gaps remain: with 100, the fourth window goes from (300, 380) to
        // (400, 480).
        SetWindowPos(window, nullptr, places[i][0] + (i % 2) * grow, places[i][1] + (i / 2) * grow,
                     r.right - r.left + grow, r.bottom - r.top + grow, SWP_NOZORDER);
        ShowWindow(window, SW_SHOWNORMAL);
        ++i;
    }
    refresh();
    select_line(reg(), IDC_REG_LIST, 5);
    click_row(mem(), IDC_MEM_BYTE2_LIST, 1);
    command(mem(), ID_MEM_ADD_BP);
    if (cond_bp_dialog) SetWindowPos(cond_bp_dialog, nullptr, 560, 380, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The loop handles messages, so the windows repaint and react to the user while they are
    // shown. The short sleep keeps it from taking a whole processor core.
    while (std::chrono::steady_clock::now() < end) {
        drain_messages();
        Sleep(20);
    }
}

}  // namespace
