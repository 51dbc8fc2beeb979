// The main window as Windows builds it from the resources: caption, style, size and
// every item of the main menu, and the host calls that act on it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "core/history.h"
#include "core/host.h"
#include "core/machine.h"
#include "core/registers.h"
#include "core/startup.h"
#include "cpu/cpu.h"
#include "debugger/breakpoints.h"
#include "platform/win32/debug_windows/debug_windows.h"
#include "sound/sound.h"
#include "platform/win32/main_window.h"
#include "platform/win32/resource.h"
#include "app/settings.h"
#include "platform/win32/display.h"
#include "video/lcd.h"
#include "video/pcx.h"
#include "video/screen.h"

namespace {

// A fresh folder made the current one for as long as it lives (zentrix.ini, states and
// pictures that the code names without a path land there).
class TempFolder {
public:
    // Builds the folder in order: the old current directory is stored before anything changes, a
    // unique name is drawn in the temp directory, and only then does the process move into the new
    // folder. Each step relies on the one before, so keep the sequence.
    TempFolder() {
        GetCurrentDirectoryA(MAX_PATH, home_);
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        GetTempFileNameA(base, "zxw", 0, path_);
        // Called with 0 as its number, GetTempFileNameA picks a free name and also creates an
        // empty file under it. That file has to go first, because CreateDirectoryA fails while the
        // name is taken.
        DeleteFileA(path_);
        CreateDirectoryA(path_, nullptr);
        SetCurrentDirectoryA(path_);
    }
    // Steps out of the folder before deleting it, since Windows won't remove a directory that is a
    // process's current one. The pattern also matches "." and "..", on which DeleteFileA just
    // fails. Subfolders are not removed either, so a test that makes one must delete it itself, or
    // RemoveDirectoryA finds the folder not empty and leaves it behind.
    ~TempFolder() {
        SetCurrentDirectoryA(home_);
        WIN32_FIND_DATAA found;
        const std::string pattern = std::string(path_) + "\\*";
        HANDLE search = FindFirstFileA(pattern.c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do DeleteFileA((std::string(path_) + "\\" + found.cFileName).c_str());
            while (FindNextFileA(search, &found));
            // An open search handle keeps the directory in use, so it is closed before
            // RemoveDirectoryA.
            FindClose(search);
        }
        RemoveDirectoryA(path_);
    }
    std::string file(const char* name) const { return std::string(path_) + "\\" + name; }

private:
    char home_[MAX_PATH] = {};
    char path_[MAX_PATH] = {};
};

// Wine waits up to two seconds for a window manager whenever a shown window goes
// away, and the virtual display has none: the shown window is made once for the
// suite, and the tests that destroy a window make their own, hidden one.
class MainWindowTest : public ::testing::Test {
protected:
    // Runs once for all tests of the suite. The memory is allocated only if no earlier suite left
    // it ready, and the machine is reset before the window comes up on top of it.
    static void SetUpTestSuite() {
        if (!machine_memory_ready()) alloc_machine_memory();
        machine_reset();
        shown = create_main_window(GetModuleHandleA(nullptr), SW_SHOWNORMAL);
    }
    static void TearDownTestSuite() {
        {
            // The inner block keeps this folder current while DestroyWindow runs and removes it,
            // with the ini file inside, at the closing brace. Without the block the folder would
            // outlive the rest of the teardown; without the folder the file would land in the
            // directory the tests were started from.
            TempFolder place_for_the_ini;  // the shutdown sequence writes zentrix.ini
            if (IsWindow(shown)) DestroyWindow(shown);
        }
        drain_messages();
        sound_shutdown();
        // Destroying the window sets both flags, as
        // DestroyingTheWindowRunsTheShutdownAndWritesEveryKey checks. They are cleared so that a
        // suite that follows does not start with a quit already requested.
        quit_requested = false;
        run_permission = false;
    }
    void SetUp() override {
        ASSERT_NE(shown, nullptr) << "error " << GetLastError();
        // A test that destroyed its hidden window leaves main_window null, so each test points it
        // at the shared window again. The place table is emptied too, so no test sees rectangles
        // another one stored.
        main_window = shown;
        window = shown;
        folder = std::make_unique<TempFolder>();
        for (WindowPlace& p : window_places) p = {};
    }
    // Waiting messages are handled first, while the test's hook and folder still exist. The
    // globals go back to a neutral state after that, and the folder goes last so that anything
    // written up to then still lands in it.
    void TearDown() override {
        drain_messages();
        main_window = shown;
        write_reg(LCH, 0);
        write_reg(LCV, 0);
        lcd_width = 0;
        lcd_height = 0;
        window_scale = 1;
        quit_requested = false;
        run_permission = false;
        message_box_hook = nullptr;
        for (WindowPlace& p : window_places) p = {};
        folder.reset();
    }
    // A hidden main window of its own, for a test that destroys it.
    void use_hidden_window() {
        // From here on the test works on this window instead of the shared one. TearDown does not
        // destroy it, so the test has to. A failed ASSERT in this helper returns only from the
        // helper, not from the test that called it.
        window = create_main_window(GetModuleHandleA(nullptr), SW_HIDE);
        ASSERT_NE(window, nullptr);
    }
    static void drain_messages() {
        // Dispatches what is waiting (a paint request stays until it is handled) and
        // drops a quit message.
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            if (message.message != WM_QUIT) DispatchMessageA(&message);
    }
    // One window for the whole suite. What a test does to its size, position or menu stays for the
    // tests after it unless that test undoes it.
    static HWND shown;
    HWND window = nullptr;
    // Held by pointer so that SetUp and TearDown decide exactly when the folder is entered and
    // left, whatever the lifetime of the fixture object.
    std::unique_ptr<TempFolder> folder;
};
HWND MainWindowTest::shown;

std::string window_text(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// Reads by position because separators have no useful id and pop-ups are not found by a command
// id. Text longer than 255 characters is cut, and a failed call gives an empty string.
std::string menu_text(HMENU menu, int position) {
    char text[256] = {};
    GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    return text;
}

TEST_F(MainWindowTest, IsTheDialogOfTemplate107WithItsCaption) {
    // Resource type 5 is RT_DIALOG, so this asks whether the program carries a dialog template
    // under that id. The class name "#32770" checked below is the one Windows gives its dialogs.
    EXPECT_NE(FindResourceA(nullptr, MAKEINTRESOURCEA(IDD_MAIN_WINDOW), MAKEINTRESOURCEA(5)), nullptr);
    EXPECT_EQ(main_window, window);
    EXPECT_EQ(window_text(window), "Zentrix Emulator / Debugger.");
    char class_name[64] = {};
    GetClassNameA(window, class_name, sizeof class_name);
    EXPECT_STREQ(class_name, "#32770");
    EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(MainWindowTest, HasPopupCaptionSystemMenuAndSizingBorder) {
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_POPUP);
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together. A plain bit test would also pass
    // for a window with just a border, so the masked value is compared with the whole constant.
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_CHILD);
}

// This reads the shared window at the size it was created with, so it has to run before the tests
// that resize that window and leave it so.
TEST_F(MainWindowTest, ClientAreaIs186By94DialogUnits) {
    RECT expected = {0, 0, 186, 94};
    // MapDialogRect turns dialog units into pixels using the dialog's own font, so the expected
    // size follows the font in use. As the rectangle starts at 0,0, right and bottom come out as
    // width and height.
    ASSERT_TRUE(MapDialogRect(window, &expected));
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, expected.right);
    EXPECT_EQ(client.bottom, expected.bottom);
}

// One entry of a menu written as a flat list. A pop-up inside a menu is not nested: its entries
// follow it directly and a {nullptr, END} closes them, after which the outer menu goes on. "Save
// &PCX" is followed by four sizes and an END in this way.
struct Item {
    const char* text;  // nullptr: separator
    UINT id;           // 0 with a text: a pop-up menu (its items follow, ended by a {nullptr, 1})
    bool grayed;
};
// Needs only to differ from 0, the id that a separator carries, because both have no text.
constexpr UINT END = 1;

// The expected texts include the ampersands, which mark the letter that opens or picks an entry.
// The grey flags describe the menu as it is just after creation, so the comparison must come
// before tests whose commands change the greying.
const std::vector<std::pair<const char*, std::vector<Item>>> main_menu = {
    {"&File",
     {{"Open &ROM", ID_FILE_OPEN_ROM, true},
      {nullptr, 0, false},
      {"Save &PCX", 0, false},
      {"&1x1", 40057, false},
      {"&2x2", 40058, false},
      {"&3x3", 40059, false},
      {"&4x4", 40060, false},
      {nullptr, END, false},
      {nullptr, 0, false},
      {"&Load State", 40068, false},
      {"&Save State", 40069, false},
      {nullptr, 0, false},
      {"Record Mo&vie", 40100, false},
      {"S&top Recording", 40101, false},
      {"Play Movi&e", 40102, false},
      {nullptr, 0, false},
      {"E&xit", 40014, false}}},
    {"&Window",
     {{"Open &All Windows", 40023, true},
      {nullptr, 0, false},
      {"Open &Disasm Window", 40024, false},
      {"Open &Register Window", 40018, false},
      {"Open &Mem Window", 40034, false},
      {"Open &Watch Window", 40021, false},
      {"Open &Breakpoint Window", 40047, false},
      {nullptr, 0, false},
      {"Open &Call Stack Window", 40091, false},
      {"Open &Profiler Window", 40092, false}}},
    {"&Size", {{"&1x1", 40027, false}, {"&2x2", 40028, false}, {"&3x3", 40029, false}, {"&4x4", 40030, false}}},
    {"&Misc",
     {{"&100% Speed", 40072, false},
      {"&50% Speed", 40073, false},
      {"&25% Speed", 40074, false},
      {nullptr, 0, false},
      {"&Sound On", 40075, false},
      {"Sound &Off", 40076, false},
      {nullptr, 0, false},
      {"&History On", 40103, false},
      {"History O&ff", 40104, false}}},
    {"&Link",
     {{"&No Link", 40083, false},
      {"COM &1", 40084, false},
      {"COM &2", 40086, false},
      {"COM &3", 40087, false},
      {"COM &4", 40088, false}}},
};

// Compares one menu with items[*next...]; pop-ups recurse up to their END marker.
void expect_menu(HMENU menu, const std::vector<Item>& items, size_t* next, const std::string& path) {
    // position counts entries of this menu only, while *next runs through the flat list across all
    // levels. At "Save &PCX" position is 2 and *next becomes 3; the recursive call consumes
    // entries 3 to 7, END included, so this level goes on with *next at 8 but position at 3.
    int position = 0;
    for (; *next < items.size(); ++position) {
        const Item& item = items[(*next)++];
        // Leaving by break skips the ++position, so END is not counted as a menu entry and the
        // count check after the loop still holds. The test must stand before the separator case,
        // which would otherwise accept END too.
        if (!item.text && item.id == END) break;
        const std::string where = path + " item " + std::to_string(position);
        ASSERT_LT(position, GetMenuItemCount(menu)) << where << " missing";
        // For an entry that opens a pop-up, the high byte of this value is the number of its items
        // and not flags. That is why the grey flag is masked out and the value is never compared
        // as a whole.
        const UINT state = GetMenuState(menu, position, MF_BYPOSITION);
        if (!item.text) {
            EXPECT_TRUE(state & MF_SEPARATOR) << where << " should be a separator";
            continue;
        }
        EXPECT_EQ(menu_text(menu, position), item.text) << where;
        EXPECT_EQ((state & MF_GRAYED) != 0, item.grayed) << where << " " << item.text;
        if (item.id == 0) {
            HMENU sub = GetSubMenu(menu, position);
            ASSERT_NE(sub, nullptr) << where << " should open a pop-up";
            expect_menu(sub, items, next, path + " > " + item.text);
        } else {
            EXPECT_EQ(GetMenuItemID(menu, position), item.id) << where << " " << item.text;
        }
    }
    // The loop only finds missing or differing entries. This catches extra ones at the end of the
    // real menu.
    EXPECT_EQ(GetMenuItemCount(menu), position) << path << ": item count";
}

TEST_F(MainWindowTest, Menu109HasEveryItemIdAndSeparator) {
    HMENU bar = GetMenu(window);
    ASSERT_NE(bar, nullptr);
    // A second copy of the menu, loaded straight from the resources. It is attached to no window,
    // so the test must destroy it; the bar belongs to the window and is left alone.
    HMENU resource_menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAIN_MENU));
    ASSERT_NE(resource_menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(resource_menu), GetMenuItemCount(bar));
    DestroyMenu(resource_menu);

    // An ASSERT, because the loop below indexes the bar with the size of the expected table.
    ASSERT_EQ(GetMenuItemCount(bar), static_cast<int>(main_menu.size()));
    for (size_t i = 0; i < main_menu.size(); ++i) {
        EXPECT_EQ(menu_text(bar, static_cast<int>(i)), main_menu[i].first);
        HMENU popup = GetSubMenu(bar, static_cast<int>(i));
        ASSERT_NE(popup, nullptr) << main_menu[i].first;
        size_t next = 0;
        expect_menu(popup, main_menu[i].second, &next, main_menu[i].first);
    }
}

// Both ways of closing end in destruction, so each round makes its own window. The ini file that
// the shutdown writes goes to the fixture's folder.
TEST_F(MainWindowTest, CloseAndExitDestroyTheWindowAndRequestTheQuit) {
    for (bool by_exit : {false, true}) {
        use_hidden_window();
        // Cleared for each round, or the second way of closing would pass on the flag that the
        // first one had set.
        quit_requested = false;
        if (by_exit) SendMessageA(window, WM_COMMAND, MAKEWPARAM(ID_FILE_EXIT, 0), 0);
        else SendMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_FALSE(IsWindow(window)) << by_exit;
        EXPECT_EQ(main_window, nullptr);
        EXPECT_TRUE(quit_requested) << by_exit;
        // The loop ends on quit_requested; WinMain posts the quit message itself.
        EXPECT_FALSE(host_pump_messages()) << by_exit;
    }
}

TEST_F(MainWindowTest, IgnoredMenuCommandsLeaveTheWindowOpen) {
    // ID_FILE_OPEN_ROM is greyed in the menu table and can't be picked there, but a sent
    // WM_COMMAND reaches the window all the same. 40085 lies in the gap between the ids of COM 1
    // and COM 2, and 1 is IDOK, the command a dialog gets from the Enter key.
    for (UINT id : {UINT(ID_FILE_OPEN_ROM), UINT(ID_WINDOW_ALL), UINT(ID_WINDOW_DISASM), 40085u, 1u}) {
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        EXPECT_TRUE(IsWindow(window)) << id;
    }
    EXPECT_FALSE(quit_requested);
    EXPECT_FALSE(host_pump_messages());
}

struct SizeCase {
    uint8_t width, height, scale;
};

// A 160-pixel-wide client area is narrower than the menu bar, which then wraps onto a
// second line; the client area must keep its size all the same.
TEST_F(MainWindowTest, SizeMainWindowGivesTheScaledClientAreaAndKeepsTheCorner) {
    // Kept so that the shared window can be given back its old place and size at the end of the
    // test.
    RECT original;
    ASSERT_TRUE(GetWindowRect(window, &original));
    // The corner is set once and must survive every resize below. SWP_NOSIZE makes Windows ignore
    // the two zeros passed as the size.
    SetWindowPos(window, nullptr, 37, 41, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const SizeCase cases[] = {{160, 160, 1}, {160, 160, 3}, {200, 160, 2}, {100, 160, 2}, {200, 200, 4}};
    for (const SizeCase& c : cases) {
        lcd_width = c.width;
        lcd_height = c.height;
        window_scale = c.scale;
        host_size_main_window();
        RECT client, frame;
        ASSERT_TRUE(GetClientRect(window, &client));
        ASSERT_TRUE(GetWindowRect(window, &frame));
        // The uint8_t factors are promoted to int before multiplying, so 200 * 4 gives 800 and
        // does not wrap. The int() casts in the message make the stream print numbers where it
        // would print characters.
        EXPECT_EQ(client.right, c.width * c.scale) << int(c.width) << "x" << int(c.height) << " scale " << int(c.scale);
        EXPECT_EQ(client.bottom, c.height * c.scale) << int(c.width) << "x" << int(c.height) << " scale " << int(c.scale);
        EXPECT_EQ(frame.left, 37);
        EXPECT_EQ(frame.top, 41);
    }
    MoveWindow(window, original.left, original.top, original.right - original.left,
               original.bottom - original.top, TRUE);
}

TEST_F(MainWindowTest, PumpDispatchesWaitingMessagesAndReportsQuitUndispatched) {
    // Static because a lambda can be converted to a WNDPROC only if it captures nothing. It is set
    // to 0 separately so that a repeated run of the test starts counting afresh.
    static int seen;
    seen = 0;
    WNDPROC counting = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == WM_APP) ++seen;
        return DefWindowProcA(w, m, wp, lp);
    };
    WNDCLASSA window_class = {};
    window_class.lpfnWndProc = counting;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "zentrix_pump_test";
    RegisterClassA(&window_class);
    HWND target = CreateWindowA("zentrix_pump_test", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                                window_class.hInstance, nullptr);
    ASSERT_NE(target, nullptr);

    // Two messages, so that a pump which handled just one per call would be caught: after a single
    // call seen must already be 2.
    PostMessageA(target, WM_APP, 0, 0);
    PostMessageA(target, WM_APP, 0, 0);
    EXPECT_FALSE(host_pump_messages());
    EXPECT_EQ(seen, 2);

    PostQuitMessage(3);
    EXPECT_TRUE(host_pump_messages());
    EXPECT_FALSE(host_pump_messages());  // the quit message was taken off the queue
    DestroyWindow(target);
}

// ---- Keys and the stylus ----

TEST_F(MainWindowTest, KeyMessagesHoldAndReleaseTheButtons) {
    // A cleared bit means held, in key_matrix as in the port latches. Up is bit 0 and A bit 7 of
    // key_matrix[13], so with both down it holds 0xFF7E and latch 0 holds 0x7E, while bit 7 of
    // latch 2 goes low as well.
    SendMessageA(window, WM_KEYDOWN, VK_UP, 1);
    SendMessageA(window, WM_KEYDOWN, 'A', 1);
    EXPECT_EQ(key_matrix[13], 0xFFFF & ~0x81);
    EXPECT_EQ(port_input_latch[0], 0xFF & ~0x81);
    EXPECT_EQ(port_input_latch[2], 0x7F);
    // The value 0xC0000001 is what Windows sends with a real key-up: bits 31 and 30 for a key
    // being released that was down before, and a repeat count of 1.
    SendMessageA(window, WM_KEYUP, VK_UP, 0xC0000001);
    EXPECT_EQ(key_matrix[13], 0xFFFF & ~0x80);       // A still held
    EXPECT_EQ(port_input_latch[0], 0x7F);
    EXPECT_EQ(port_input_latch[2], 0xFF);             // P2 bit 7 set again all the same
    SendMessageA(window, WM_SYSKEYDOWN, 'X', 1);      // with Alt held: still the X button
    SendMessageA(window, WM_KEYDOWN, VK_F4, 1);
    EXPECT_EQ(key_matrix[14], 0xFFFF & ~0x03);
    EXPECT_EQ(port_input_latch[3], 0xFF & ~0x10);
    // Releasing X brings latch 3 back to 0xFF although F4 is still down in key_matrix[14], just as
    // releasing Up sets bit 7 of latch 2 while A is held.
    SendMessageA(window, WM_SYSKEYUP, 'X', 0xC0000001);
    EXPECT_EQ(key_matrix[14], 0xFFFF & ~0x01);
    EXPECT_EQ(port_input_latch[3], 0xFF);
    for (WPARAM key : {WPARAM('A'), WPARAM(VK_F4)}) SendMessageA(window, WM_KEYUP, key, 0xC0000001);
    for (int k = 0; k < 15; ++k) EXPECT_EQ(key_matrix[k], 0xFFFF) << k;
    for (int p = 0; p < 4; ++p) EXPECT_EQ(port_input_latch[p], 0xFF) << p;
}

// Key messages with Alt held carry context code bit 29.
constexpr LPARAM ALT_DOWN = 0x20000001, ALT_UP = 0xE0000001;

TEST_F(MainWindowTest, AnAltLetterThatOpensAMenuIsTheMenusKey) {
    // S is the Size menu's letter and a console button, L the Link menu's and the key that
    // lowers the pitch constant: with Alt, neither acts; without, both do.
    sound_step_constant = 1301652727;
    SendMessageA(window, WM_SYSKEYDOWN, 'S', ALT_DOWN);
    SendMessageA(window, WM_SYSKEYDOWN, 'L', ALT_DOWN);
    EXPECT_EQ(key_matrix[13], 0xFFFF);
    EXPECT_EQ(port_input_latch[1], 0xFF);
    EXPECT_EQ(sound_step_constant, 1301652727);
    SendMessageA(window, WM_SYSKEYUP, 'S', ALT_UP);
    // The same key without Alt, to show that Alt alone made the difference. S is bit 8 of
    // key_matrix[13], so the value becomes 0xFEFF while it is held.
    SendMessageA(window, WM_KEYDOWN, 'S', 1);
    EXPECT_EQ(key_matrix[13], 0xFFFF & ~0x100);
    SendMessageA(window, WM_KEYUP, 'S', 0xC0000001);
    EXPECT_EQ(key_matrix[13], 0xFFFF);
    // Z is no menu's letter: with Alt it is still the Z button.
    SendMessageA(window, WM_SYSKEYDOWN, 'Z', ALT_DOWN);
    EXPECT_EQ(key_matrix[13], 0xFFFF & ~0x200);
    SendMessageA(window, WM_SYSKEYUP, 'Z', ALT_UP);
    EXPECT_EQ(key_matrix[13], 0xFFFF);
    // TearDown does not restore this constant, so the test leaves it at the value the other sound
    // key test also starts from.
    sound_step_constant = 1301652727;
}

TEST_F(MainWindowTest, LosingTheKeyboardOrEnteringTheMenuLetsGoOfEveryHeldButton) {
    struct {
        UINT message;
        WPARAM wparam;
        bool releases;
    } cases[] = {{WM_KILLFOCUS, 0, true},
                 {WM_ENTERMENULOOP, FALSE, true},
                 {WM_CANCELMODE, 0, true},
                 {WM_ACTIVATE, WA_INACTIVE, true},
                 {WM_ACTIVATE, WA_ACTIVE, false}};
    for (const auto& c : cases) {
        // Gives each case its own number, since WM_ACTIVATE appears twice: message 6 yields 60 for
        // WA_INACTIVE and 61 for WA_ACTIVE.
        SCOPED_TRACE(c.message * 10 + c.wparam);
        SendMessageA(window, WM_KEYDOWN, VK_UP, 1);
        SendMessageA(window, WM_KEYDOWN, 'X', 1);
        SendMessageA(window, c.message, c.wparam, 0);
        // Being activated is the counter-example: both buttons stay held, so key_matrix[13] is
        // 0xFFFE, key_matrix[14] is 0xFFFD and latch 0 is 0xFC. The other messages bring every
        // value back to all ones.
        EXPECT_EQ(key_matrix[13], c.releases ? 0xFFFF : 0xFFFF & ~0x01);
        EXPECT_EQ(key_matrix[14], c.releases ? 0xFFFF : 0xFFFF & ~0x02);
        EXPECT_EQ(port_input_latch[0], c.releases ? 0xFF : 0xFF & ~0x03);
        EXPECT_EQ(port_input_latch[2], c.releases ? 0xFF : 0x7F);
        // The key-ups that come later (or never) change nothing more.
        SendMessageA(window, WM_KEYUP, VK_UP, 0xC0000001);
        SendMessageA(window, WM_KEYUP, 'X', 0xC0000001);
        for (int p = 0; p < 4; ++p) EXPECT_EQ(port_input_latch[p], 0xFF) << p;
    }
}

TEST_F(MainWindowTest, ClicksTouchTheGridPointAndRequestTheTouchInterrupt) {
    write_reg(LCH, 0);
    write_reg(LCV, 0x20);  // 200 x 160
    size_window(window, 1);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    ASSERT_EQ(client.right, 200);
    ASSERT_EQ(client.bottom, 160);
    // Bit 7 of P3C lets a touch request its interrupt. The end of the test clears it and clicks
    // again to see that IR1 then stays 0.
    reg_file[P3C] = 0x80;
    struct {
        int x, y, column, row;
    } cases[] = {{199, 159, 12, 9}, {2, 0, 0, 0}, {100, 80, 6, 5}, {40, 150, 2, 9}};
    // The expected grid points agree with cells of 16 pixels: 100,80 gives column 100 / 16 = 6 and
    // row 80 / 16 = 5, and the last pixel 199,159 gives column 12 and row 9.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        reg_file[IR1] = 0;
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
        // Exactly one bit in one column may be low. A click at 40,150 is column 2, row 9, so
        // key_matrix[2] is 0xFDFF and the other twelve columns stay 0xFFFF.
        for (int k = 0; k <= 12; ++k)
            EXPECT_EQ(key_matrix[k], k == c.column ? 0xFFFF & ~(1 << c.row) : 0xFFFF) << k;
        // The latches hold rows and columns packed together: rows 0 to 7 are latch 0, rows 8 and 9
        // are bits 0 and 1 of latch 1, columns 0 to 5 are bits 2 to 7 of latch 1, and columns 6 to
        // 12 are bits 0 to 6 of latch 2. For 199,159 that is row 9 at latch 1 bit 1 and column 12
        // at latch 2 bit 6.
        const int row_latch = c.row < 8 ? 0 : 1, row_bit = c.row < 8 ? c.row : c.row - 8;
        const int column_latch = c.column < 6 ? 1 : 2, column_bit = c.column < 6 ? c.column + 2 : c.column - 6;
        EXPECT_EQ(port_input_latch[row_latch] & (1 << row_bit), 0);
        EXPECT_EQ(port_input_latch[column_latch] & (1 << column_bit), 0);
        EXPECT_EQ(reg_file[IR1] & 0x04, 0x04);
        // Cleared between press and release because each must make a request of its own. The bit
        // left from the press would hide a missing one at the release.
        reg_file[IR1] = 0;
        SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
        for (int k = 0; k <= 12; ++k) EXPECT_EQ(key_matrix[k], 0xFFFF) << k;
        for (int p = 0; p < 3; ++p) EXPECT_EQ(port_input_latch[p], 0xFF) << p;
        EXPECT_EQ(reg_file[IR1] & 0x04, 0x04);
    }
    reg_file[P3C] = 0;
    reg_file[IR1] = 0;
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(reg_file[IR1], 0);  // no interrupt without P3C bit 7
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
    EXPECT_EQ(reg_file[IR1], 0);
}

// Grid point 2,1 of the 200 x 160 picture is pressed; whether it is still touched.
bool touching_2_1() { return key_matrix[2] == (0xFFFF & ~0x02); }

TEST_F(MainWindowTest, ThePressedStylusKeepsTheMouseAndLiftsWhenTheButtonUpCannotComeBack) {
    write_reg(LCH, 0);
    write_reg(LCV, 0x20);  // 200 x 160
    size_window(window, 1);
    reg_file[P3C] = 0x80;
    // A second window to lose the mouse to. Its handle goes into the sent WM_CAPTURECHANGED, and
    // at the end it really takes the capture.
    HWND other = CreateWindowA("STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    // What comes while the button is down: whether the stylus lifts, and whether the
    // buttons that keys hold are let go with it.
    struct {
        const char* what;
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
        bool lifts, keys_go;
    } cases[] = {
        {"another window takes the mouse", WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(other), true, false},
        {"a mode is cancelled", WM_CANCELMODE, 0, 0, true, true},
        {"deactivated", WM_ACTIVATE, WA_INACTIVE, 0, true, true},
        {"the keyboard goes", WM_KILLFOCUS, 0, 0, true, true},
        {"the menu loop", WM_ENTERMENULOOP, FALSE, 0, true, true},
        {"activated", WM_ACTIVATE, WA_ACTIVE, 0, false, false},
        {"a drag inside the picture", WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(199, 159), false, false},
        {"a drag off its left", WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-3, 80), true, false},
        {"a drag off its bottom", WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 160), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A key is held along with the stylus in every case, so that the test can tell messages
        // that lift only the stylus from those that let go of the keys as well.
        SendMessageA(window, WM_KEYDOWN, VK_UP, 1);
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 30));
        ASSERT_TRUE(touching_2_1());
        EXPECT_EQ(GetCapture(), window);
        // Drops the request made by the press, so IR1 shows only what the message under test adds:
        // 0x04 if it lifts the stylus, otherwise 0.
        reg_file[IR1] = 0;
        SendMessageA(window, c.message, c.wparam, c.lparam);
        EXPECT_EQ(touching_2_1(), !c.lifts);
        EXPECT_EQ(reg_file[IR1], c.lifts ? 0x04 : 0x00);
        EXPECT_EQ(key_matrix[13], c.keys_go ? 0xFFFF : 0xFFFF & ~0x01);
        // Checked just for the drags, where the window has to give up the capture by itself. A
        // WM_CAPTURECHANGED sent by hand moves no capture, so GetCapture would say nothing about
        // that case here.
        if (c.message == WM_MOUSEMOVE && c.lifts) {
            EXPECT_NE(GetCapture(), window);  // the mouse let go
        }
        // From here IR1 shows the button-up alone. If the stylus was already lifted, the button-up
        // must request nothing; if it was still down, this is where it lifts.
        reg_file[IR1] = 0;
        SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(40, 30));
        EXPECT_EQ(reg_file[IR1], c.lifts ? 0x00 : 0x04);  // a lifted stylus does not lift again
        for (int k = 0; k <= 12; ++k) EXPECT_EQ(key_matrix[k], 0xFFFF) << k;
        EXPECT_NE(GetCapture(), window);
        SendMessageA(window, WM_KEYUP, VK_UP, 0xC0000001);
    }
    // The mouse really taken away: Windows tells the window that had it.
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 30));
    ASSERT_EQ(GetCapture(), window);
    // SetCapture sends WM_CAPTURECHANGED to the window losing the mouse before it returns, so the
    // result can be checked without pumping messages.
    SetCapture(other);
    EXPECT_FALSE(touching_2_1());
    ReleaseCapture();
    DestroyWindow(other);
    reg_file[P3C] = 0;
    reg_file[IR1] = 0;
}

std::vector<std::string> box_texts, box_captions;
std::vector<int> box_answers;
// Stands in for the message box: it copies text and caption, then hands out the scripted answers
// in order, one per call. Once they are used up, or if there were none, it answers ANSWER_OK.
int record_box(const char* text, const char* caption, unsigned) {
    box_texts.push_back(text);
    box_captions.push_back(caption);
    if (box_answers.empty()) return ANSWER_OK;
    const int answer = box_answers.front();
    box_answers.erase(box_answers.begin());
    return answer;
}
// Empties the records of an earlier test before installing the hook, so the counts start at zero.
// TearDown takes the hook out again.
void record_boxes(std::vector<int> answers = {}) {
    box_texts.clear();
    box_captions.clear();
    box_answers = std::move(answers);
    message_box_hook = record_box;
}

TEST_F(MainWindowTest, F9AndF10AskBeforeQuittingAndF10OpensNoMenu) {
    // One answer for each key press that asks: F9 refused, F9 accepted, F10 refused, F10 accepted.
    // The key-up of F10 must not ask, or the answers would shift and the count of four would fail.
    record_boxes({ANSWER_NO, ANSWER_YES, ANSWER_NO, ANSWER_YES});
    SendMessageA(window, WM_KEYDOWN, VK_F9, 1);
    EXPECT_FALSE(quit_requested);
    SendMessageA(window, WM_KEYDOWN, VK_F9, 1);
    EXPECT_TRUE(quit_requested);
    quit_requested = false;
    SendMessageA(window, WM_SYSKEYDOWN, VK_F10, 1);
    EXPECT_FALSE(quit_requested);
    // Were F10 left to the default handling, its key-up would open the menu bar in a
    // modal loop of its own, and this call would not return.
    SendMessageA(window, WM_SYSKEYUP, VK_F10, 0xC0000001);
    SendMessageA(window, WM_SYSKEYDOWN, VK_F10, 1);
    EXPECT_TRUE(quit_requested);
    ASSERT_EQ(box_texts.size(), 4u);
    for (size_t i = 0; i < box_texts.size(); ++i) {
        EXPECT_EQ(box_texts[i], "Quit Zentrix?");
        EXPECT_EQ(box_captions[i], "Leaving");
    }
    EXPECT_TRUE(IsWindow(window));  // quitting by key leaves the window to WinMain's end
}

TEST_F(MainWindowTest, F12AndLAndPKeysReachTheirRules) {
    write_reg(LCH, 0);
    write_reg(LCV, 0x10);
    // In this mode each key-down saves a picture, auto-repeats included. Two downs give
    // S0000000.PCX and S0000001.PCX, and the key-up adds no third. Mode and counter are put back
    // by hand because TearDown leaves them alone.
    pcx_grab_mode = 1;
    SendMessageA(window, WM_KEYDOWN, VK_F12, 1);
    SendMessageA(window, WM_KEYDOWN, VK_F12, 0x40000001);  // an auto-repeat
    SendMessageA(window, WM_KEYUP, VK_F12, 0xC0000001);
    pcx_grab_mode = 0;
    EXPECT_NE(GetFileAttributesA(folder->file("S0000000.PCX").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesA(folder->file("S0000001.PCX").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(folder->file("S0000002.PCX").c_str()), INVALID_FILE_ATTRIBUTES);
    snapshot_counter = 0;

    // One L takes 1000000 off, giving 1300652727. P pressed and then repeated adds 1000000 twice,
    // giving 1302652727, and its key-up changes nothing.
    sound_step_constant = 1301652727;
    SendMessageA(window, WM_KEYDOWN, 'L', 1);
    EXPECT_EQ(sound_step_constant, 1300652727);
    SendMessageA(window, WM_KEYDOWN, 'P', 1);
    SendMessageA(window, WM_KEYDOWN, 'P', 0x40000001);
    EXPECT_EQ(sound_step_constant, 1302652727);
    SendMessageA(window, WM_KEYUP, 'P', 0xC0000001);
    EXPECT_EQ(sound_step_constant, 1302652727);
    sound_step_constant = 1301652727;
}

TEST_F(MainWindowTest, ASizeChangeRepaintsAtOnceWithoutErasing) {
    // Makes the whole client area wait for painting, so that WM_SIZE has something to clear.
    // Without it the check below would pass even if nothing was painted.
    InvalidateRect(window, nullptr, TRUE);
    SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(100, 100));
    RECT pending;
    EXPECT_FALSE(GetUpdateRect(window, &pending, FALSE));  // painted within the message
}

// ---- Menu commands ----

UINT item_state(HWND window, UINT id) { return GetMenuState(GetMenu(window), id, MF_BYCOMMAND); }

// The two vectors run in parallel and must be equally long: grayed[i] is the state expected of
// ids[i].
void expect_grayed(HWND window, const std::vector<UINT>& ids, const std::vector<bool>& grayed,
                   const std::string& after) {
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ((item_state(window, ids[i]) & MF_GRAYED) != 0, grayed[i]) << after << ": item " << ids[i];
}

TEST_F(MainWindowTest, HistoryOnAndOffGreyTheCurrentSettingAndStartOrStopTheHistory) {
    const std::vector<UINT> items = {ID_MISC_HISTORY_ON, ID_MISC_HISTORY_OFF};
    // Off comes first so that On is a real change whatever the setting was before the test.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(ID_MISC_HISTORY_OFF, 0), 0);
    EXPECT_FALSE(history_switch);
    EXPECT_FALSE(history_active);
    expect_grayed(window, items, {false, true}, "History Off");
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(ID_MISC_HISTORY_ON, 0), 0);
    EXPECT_TRUE(history_switch);
    EXPECT_TRUE(history_active);
    expect_grayed(window, items, {true, false}, "History On");
    history_stop();
}

TEST_F(MainWindowTest, StopRecordingIsGreyedWhenTheFileMenuOpensWithNothingToStop) {
    HMENU file = GetSubMenu(GetMenu(window), 0);
    ASSERT_NE(file, nullptr);
    // Sends the message Windows sends just before a pop-up is shown. The greying can then be
    // refreshed and read without opening the menu, which would start a modal loop.
    const auto open_file_menu = [&] { SendMessageA(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0); };
    const std::vector<UINT> items = {ID_FILE_RECORD_MOVIE, ID_FILE_STOP_RECORDING, ID_FILE_PLAY_MOVIE};
    // Forces the item to be enabled, so the grey found afterwards can only come from handling the
    // menu's opening and not from an earlier state.
    EnableMenuItem(GetMenu(window), ID_FILE_STOP_RECORDING, MF_BYCOMMAND | MF_ENABLED);
    open_file_menu();
    expect_grayed(window, items, {false, true, false}, "nothing recorded");
    record_movie_command("m.zxm");  // what File > Record Movie does after its dialog
    open_file_menu();
    expect_grayed(window, items, {false, false, false}, "recording");
    // Through the menu command the item is greyed at once, with no need for the menu to open
    // again. After the direct call further down, the state is read only after another opening.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(ID_FILE_STOP_RECORDING, 0), 0);
    expect_grayed(window, items, {false, true, false}, "Stop Recording");
    EXPECT_NE(GetFileAttributesA(folder->file("m.zxm").c_str()), INVALID_FILE_ATTRIBUTES);
    record_movie_command("n.zxm");
    open_file_menu();
    expect_grayed(window, items, {false, false, false}, "recording again");
    stop_recording_command();  // the shutdown's way, outside the menu
    open_file_menu();
    expect_grayed(window, items, {false, true, false}, "stopped");
}

TEST_F(MainWindowTest, MiscItemsGreyTheCurrentSpeedAndSoundSetting) {
    const std::vector<UINT> speeds = {ID_MISC_SPEED_100, ID_MISC_SPEED_50, ID_MISC_SPEED_25};
    const std::vector<UINT> sounds = {ID_MISC_SOUND_ON, ID_MISC_SOUND_OFF};
    struct {
        UINT id;
        uint16_t speed;
        // The same speed chosen twice must stay greyed rather than toggle. The last case is 100,
        // so the later tests run at full speed.
        std::vector<bool> grayed;
    } cases[] = {{ID_MISC_SPEED_50, 50, {false, true, false}},
                 {ID_MISC_SPEED_50, 50, {false, true, false}},
                 {ID_MISC_SPEED_25, 25, {false, false, true}},
                 {ID_MISC_SPEED_100, 100, {true, false, false}}};
    for (const auto& c : cases) {
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(c.id, 0), 0);
        EXPECT_EQ(speed_percent, c.speed);
        expect_grayed(window, speeds, c.grayed, std::to_string(c.id));
    }
    quit_requested = false;  // a machine without a sound device asks to quit here
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(ID_MISC_SOUND_OFF, 0), 0);
    EXPECT_FALSE(sound_enabled);
    expect_grayed(window, sounds, {false, true}, "Sound Off");
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(ID_MISC_SOUND_ON, 0), 0);
    EXPECT_TRUE(sound_enabled);
    expect_grayed(window, sounds, {true, false}, "Sound On");

    record_boxes();
    // No menu item stands for 75, so none of the three is greyed and the value is reported in a
    // box instead. Back at 100 the number of boxes must not grow.
    speed_percent = 75;
    sound_enabled = false;
    show_speed_and_sound_settings();
    expect_grayed(window, speeds, {false, false, false}, "speed 75");
    expect_grayed(window, sounds, {false, true}, "speed 75");
    ASSERT_EQ(box_texts.size(), 1u);
    EXPECT_EQ(box_texts[0], "Speed=75%");
    EXPECT_EQ(box_captions[0], "Note:");
    speed_percent = 100;
    sound_enabled = true;
    show_speed_and_sound_settings();
    EXPECT_EQ(box_texts.size(), 1u);
    expect_grayed(window, speeds, {true, false, false}, "speed 100");
}

TEST_F(MainWindowTest, SizeItemsGiveTheScaledClientAreaAndSetTheScale) {
    write_reg(LCH, 0);
    write_reg(LCV, 0x10);  // 160 x 160
    const UINT ids[] = {ID_SIZE_1X1, ID_SIZE_2X2, ID_SIZE_3X3, ID_SIZE_4X4};
    // Runs from 4 down to 1, so the shared window is left at its smallest scale, which is also the
    // one TearDown sets.
    for (int scale = 4; scale >= 1; --scale) {
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(ids[scale - 1], 0), 0);
        RECT client;
        ASSERT_TRUE(GetClientRect(window, &client));
        EXPECT_EQ(client.right, 160 * scale);
        EXPECT_EQ(client.bottom, 160 * scale);
        EXPECT_EQ(window_scale, scale);
    }
}

// Answers the next file dialog of this thread with a name, from a timer that runs
// inside the dialog's own message loop.
std::string dialog_answer;
bool dialog_answered;
BOOL CALLBACK answer_dialog(HWND dialog, LPARAM) {
    char class_name[16] = {};
    GetClassNameA(dialog, class_name, sizeof class_name);
    // The main window is itself a dialog of class "#32770", so it has to be ruled out by its
    // handle. Returning TRUE moves the enumeration on to the next window, and FALSE ends it.
    if (dialog == main_window || std::string(class_name) != "#32770" || !IsWindowVisible(dialog)) return TRUE;
    HWND name_box = nullptr;
    // Which of the two controls holds the file name depends on the style of the dialog. The first
    // one found is used; if neither exists, this is not the file dialog.
    for (int id : {0x47C /* cmb13 */, 0x480 /* edt1 */})
        if (!name_box) name_box = GetDlgItem(dialog, id);
    if (!name_box) return TRUE;
    SetWindowTextA(name_box, dialog_answer.c_str());
    // Posted rather than sent, so the dialog handles its OK button only after this callback and
    // the timer procedure have returned, and does not close in the middle of the enumeration.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    dialog_answered = true;
    return FALSE;
}
// Keeps firing until the dialog has been answered, since it may not be visible yet at the first
// tick.
void CALLBACK dialog_timer(HWND, UINT, UINT_PTR timer, DWORD) {
    if (!dialog_answered) EnumThreadWindows(GetCurrentThreadId(), answer_dialog, 0);
    if (dialog_answered) KillTimer(nullptr, timer);
}
// SendMessageA comes back only when the dialog has closed, so the timer that answers it must be
// running beforehand. The second KillTimer is for the case that no dialog came up; if the timer
// has already been stopped, the call merely fails.
void command_with_file(HWND window, UINT id, const std::string& name) {
    dialog_answer = name;
    dialog_answered = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, dialog_timer);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(dialog_answered) << "no file dialog for " << id;
}

TEST_F(MainWindowTest, SaveAndLoadStateGoThroughTheDialogsAndReportFailures) {
    record_boxes();
    pc = 0x1234;
    // The name is given without an extension and the file is then found as one.zxs, so the save
    // path adds it.
    command_with_file(window, ID_FILE_SAVE_STATE, folder->file("one"));
    EXPECT_TRUE(box_texts.empty());
    std::ifstream saved(folder->file("one.zxs"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_EQ(bytes.size(), 9367u);
    EXPECT_EQ(bytes.substr(0, 17), "Zentrix Save V00*");

    // Changed after saving, so that reading 0x1234 again proves the value came from the file.
    pc = 0x2000;
    command_with_file(window, ID_FILE_LOAD_STATE, folder->file("one.zxs"));
    EXPECT_EQ(pc, 0x1234);
    EXPECT_TRUE(box_texts.empty());

    // Just the 17-byte signature with nothing behind it, so the load has to fail and leave pc as
    // it was. The unnamed stream closes at the end of this statement, which gets the bytes onto
    // the disk before the file is loaded.
    std::ofstream(folder->file("short.zxs"), std::ios::binary) << "Zentrix Save V00*";
    command_with_file(window, ID_FILE_LOAD_STATE, folder->file("short.zxs"));
    ASSERT_EQ(box_texts.size(), 1u);
    EXPECT_EQ(box_texts[0], "Couldn't load state file.");
    EXPECT_EQ(box_captions[0], "Error");
    EXPECT_EQ(pc, 0x1234);

    // A folder where the state file would go: it cannot be created.
    CreateDirectoryA(folder->file("taken.zxs").c_str(), nullptr);
    // The extension typed here is .bin, yet the folder named taken.zxs blocks the save, so the
    // name actually used ends in .zxs.
    command_with_file(window, ID_FILE_SAVE_STATE, folder->file("taken.bin"));
    ASSERT_EQ(box_texts.size(), 2u);
    EXPECT_EQ(box_texts[1], "Couldn't save state file.");
    EXPECT_EQ(box_captions[1], "Error");
    // Removed by hand because the cleanup of TempFolder deletes files only and would leave its own
    // folder behind with this one inside.
    RemoveDirectoryA(folder->file("taken.zxs").c_str());
}

TEST_F(MainWindowTest, SavePcxWritesThePictureAtTheItemsScaleOnlyForAValidGeometry) {
    write_reg(LCH, 0);
    write_reg(LCV, 0x10);  // 160 x 160
    command_with_file(window, ID_FILE_PCX_3X3, folder->file("three.pcx"));
    std::ifstream f(folder->file("three.pcx"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), {});
    ASSERT_GE(bytes.size(), 128u);
    // Bytes 8 and 9 of a PCX header hold the last column, low byte first. At scale 3 the picture
    // is 160 * 3 = 480 pixels wide, so the value is 479.
    EXPECT_EQ(static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8, 479);

    write_reg(LCV, 0x30);  // no columns: no dialog at all
    dialog_answer = folder->file("none.pcx");
    dialog_answered = false;
    // Set up by hand because command_with_file expects a dialog and would fail without one. If a
    // dialog did appear, the timer would answer it, so the test would fail instead of hanging.
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, dialog_timer);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(ID_FILE_PCX_1X1, 0), 0);
    KillTimer(nullptr, timer);
    EXPECT_FALSE(dialog_answered);
    EXPECT_EQ(GetFileAttributesA(folder->file("none.pcx").c_str()), INVALID_FILE_ATTRIBUTES);
}

// ---- Window places and the shutdown ----

TEST_F(MainWindowTest, RestoringAPlaceMovesTheMainWindowOnlyForAnOpenNonEmptyRectangle) {
    SetWindowPos(window, nullptr, 30, 30, 300, 200, SWP_NOZORDER);
    struct {
        WindowPlace place;
        RECT expected;
    } cases[] = {
        {{true, 100, 120, 500, 420}, {100, 120, 500, 420}},
        {{false, 200, 220, 600, 520}, {100, 120, 500, 420}},  // closed: stays
        {{true, 50, 50, 50, 300}, {100, 120, 500, 420}},      // no width: stays
        {{true, 60, 70, 460, 70}, {100, 120, 500, 420}},      // no height: stays
    };
    for (const auto& c : cases) {
        window_places[WIN_MAIN] = c.place;
        restore_window_place(WIN_MAIN);
        RECT r;
        GetWindowRect(window, &r);
        EXPECT_EQ(r.left, c.expected.left) << c.place.left;
        EXPECT_EQ(r.top, c.expected.top) << c.place.left;
        EXPECT_EQ(r.right, c.expected.right) << c.place.left;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.place.left;
    }
    // A debug window opens through the main menu and is moved to its place; closed again
    // here, so that the later tests find none open.
    for (int index = WIN_DISASM; index < WINDOW_COUNT; ++index) {
        // Left, top, right and bottom, not a size, so the window must end up 190 pixels wide and
        // high.
        window_places[index] = {true, 10, 10, 200, 200};
        restore_window_place(index);
        HWND debug = debug_windows[index];
        ASSERT_NE(debug, nullptr) << index;
        RECT r;
        GetWindowRect(debug, &r);
        EXPECT_EQ(r.left, 10) << index;
        EXPECT_EQ(r.top, 10) << index;
        EXPECT_EQ(r.right, 200) << index;
        EXPECT_EQ(r.bottom, 200) << index;
        DestroyWindow(debug);
        EXPECT_EQ(debug_windows[index], nullptr) << index;
        window_places[index] = {};
    }
}

// The rectangle is 300 by 200 and lies far outside the screen. It must be moved without being
// resized, so the size is checked as well as the four edges.
TEST_F(MainWindowTest, APlaceOffEveryScreenIsBroughtBackOntoIt) {
    const int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
    window_places[WIN_MAIN] = {true, 65000, 65100, 65300, 65300};
    restore_window_place(WIN_MAIN);
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 200);
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.right, screen_w);
    EXPECT_LE(r.bottom, screen_h);
}

TEST_F(MainWindowTest, SavingAPlaceRecordsTheWindowRectangleAndItsOpenFlag) {
    MoveWindow(window, 40, 50, 320, 240, TRUE);
    save_window_place(WIN_MAIN);
    EXPECT_TRUE(window_places[WIN_MAIN].open);
    // MoveWindow takes a size but the place stores edges: 40 + 320 gives 360 on the right and 50 +
    // 240 gives 290 at the bottom.
    EXPECT_EQ(window_places[WIN_MAIN].left, 40);
    EXPECT_EQ(window_places[WIN_MAIN].top, 50);
    EXPECT_EQ(window_places[WIN_MAIN].right, 360);
    EXPECT_EQ(window_places[WIN_MAIN].bottom, 290);
    window_places[WIN_WATCH] = {true, 1, 2, 3, 4};
    save_window_place(WIN_WATCH);  // not open: marked closed, the rectangle kept
    EXPECT_FALSE(window_places[WIN_WATCH].open);
    EXPECT_EQ(window_places[WIN_WATCH].right, 3);
}

// Opened in text mode, so the CR LF line ends of the file leave no CR on the strings. A file that
// can't be opened gives an empty list.
std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream f(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    return lines;
}

TEST_F(MainWindowTest, DestroyingTheWindowRunsTheShutdownAndWritesEveryKey) {
    use_hidden_window();
    MoveWindow(window, 30, 40, 330, 280, FALSE);
    // Claims the window is open with no such window there, so the shutdown has to correct the flag
    // while keeping the rectangle.
    window_places[WIN_DISASM] = {true, 1, 2, 3, 4};
    window_scale = 3;
    // Set so that the check for 0 afterwards shows a change made by the shutdown.
    halt_state = 1;
    DestroyWindow(window);
    EXPECT_TRUE(quit_requested);
    EXPECT_TRUE(run_permission);
    EXPECT_EQ(halt_state, 0);
    EXPECT_EQ(main_window, nullptr);

    std::vector<std::string> keys;
    std::vector<std::string> lines = lines_of(folder->file("zentrix.ini"));
    // The key is the text before the equals sign; a line with none is taken whole and would show
    // up as a wrong key.
    for (const std::string& line : lines) keys.push_back(line.substr(0, line.find('=')));
    std::vector<std::string> expected;
    // Builds the keys in file order: five for each of the six windows, MainMulti straight after
    // the five of Main, and then fifteen settings, 46 in all. Comparing whole vectors also catches
    // a key that is extra, doubled or out of place.
    for (const char* w : {"Main", "Disasm", "Reg", "Mem", "Watch", "Bp"}) {
        for (const char* a : {"Open", "Left", "Top", "Right", "Bottom"}) expected.push_back(std::string(w) + a);
        if (std::string(w) == "Main") expected.push_back("MainMulti");
    }
    for (const char* k : {"BRAM", "Speed", "Sound", "F12PCX", "Hex", "RFlabels", "MBOXwrrom", "MBOXnerom",
                          "MBOXillegalinst", "ViewPC", "MemType", "NoOfSymbols", "Symbols", "History",
                          "HistoryOn"})
        expected.push_back(k);
    EXPECT_EQ(keys, expected);
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[0], "MainOpen=Yes");
    EXPECT_EQ(lines[1], "MainLeft=30");
    EXPECT_EQ(lines[2], "MainTop=40");
    // Edges again: 30 + 330 gives 360, and 40 + 280 gives 320 for the bottom.
    EXPECT_EQ(lines[3], "MainRight=360");
    EXPECT_EQ(lines[4], "MainBottom=320");
    EXPECT_EQ(lines[5], "MainMulti=3");
    EXPECT_EQ(lines[6], "DisasmOpen=No");  // closed at shutdown: marked closed
    EXPECT_EQ(lines[7], "DisasmLeft=1");   // its rectangle kept
}

TEST(MessageBoxHook, ReceivesTextCaptionAndStyle) {
    // Static so that the lambda can use them without capturing, which it must not do if it is to
    // convert to the plain function pointer of the hook.
    static std::string text, caption;
    static unsigned style;
    message_box_hook = [](const char* t, const char* c, unsigned s) {
        text = t;
        caption = c;
        style = s;
        return static_cast<int>(ANSWER_YES);
    };
    // The answer and all three arguments have to pass through unchanged. The hook is taken out
    // before the checks, so a failing one can't leave it in place for other tests.
    EXPECT_EQ(host_message_box("Quit Zentrix?", "Leaving", BOX_YESNO | BOX_QUESTION | BOX_SYSTEM_MODAL), ANSWER_YES);
    message_box_hook = nullptr;
    EXPECT_EQ(text, "Quit Zentrix?");
    EXPECT_EQ(caption, "Leaving");
    EXPECT_EQ(style, unsigned(BOX_YESNO | BOX_QUESTION | BOX_SYSTEM_MODAL));
}

}  // namespace
