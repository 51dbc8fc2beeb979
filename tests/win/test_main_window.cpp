// The main window as Windows builds it from the resources: caption, style, size and
// every item of the main menu, and the host calls that act on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/host.h"
#include "ui/main_window_win32.h"
#include "ui/resource.h"
#include "video/lcd.h"
#include "video/screen.h"

namespace {

// Wine waits up to two seconds for a window manager whenever a shown window goes
// away, and the virtual display has none: the shown window is made once for the
// suite, and the tests that destroy a window make their own, hidden one.
class MainWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shown = create_main_window(GetModuleHandleA(nullptr), SW_SHOWNORMAL); }
    static void TearDownTestSuite() {
        if (IsWindow(shown)) DestroyWindow(shown);
        drain_messages();
    }
    void SetUp() override {
        ASSERT_NE(shown, nullptr) << "error " << GetLastError();
        main_window = shown;
        window = shown;
    }
    void TearDown() override {
        drain_messages();
        main_window = shown;
        lcd_width = 0;
        lcd_height = 0;
        window_scale = 1;
    }
    // A hidden main window of its own, for a test that destroys it.
    void use_hidden_window() {
        window = create_main_window(GetModuleHandleA(nullptr), SW_HIDE);
        ASSERT_NE(window, nullptr);
    }
    static void drain_messages() {
        // Dispatches what is waiting (a paint request stays until it is handled) and
        // drops the quit message that a destroyed window posted.
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            if (message.message != WM_QUIT) DispatchMessageA(&message);
    }
    static HWND shown;
    HWND window = nullptr;
};
HWND MainWindowTest::shown;

std::string window_text(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string menu_text(HMENU menu, int position) {
    char text[256] = {};
    GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    return text;
}

TEST_F(MainWindowTest, IsTheDialogOfTemplate107WithItsCaption) {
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
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_CHILD);
}

TEST_F(MainWindowTest, ClientAreaIs186By94DialogUnits) {
    RECT expected = {0, 0, 186, 94};
    ASSERT_TRUE(MapDialogRect(window, &expected));
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right, expected.right);
    EXPECT_EQ(client.bottom, expected.bottom);
}

struct Item {
    const char* text;  // nullptr: separator
    UINT id;           // 0 with a text: a pop-up menu (its items follow, ended by a {nullptr, 1})
    bool grayed;
};
constexpr UINT END = 1;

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
      {"E&xit", 40014, false}}},
    {"&Window",
     {{"Open &All Windows", 40023, true},
      {nullptr, 0, false},
      {"Open &Disasm Window", 40024, false},
      {"Open &Register Window", 40018, false},
      {"Open &Mem Window", 40034, false},
      {"Open &Watch Window", 40021, false},
      {"Open &Breakpoint Window", 40047, false}}},
    {"&Size", {{"&1x1", 40027, false}, {"&2x2", 40028, false}, {"&3x3", 40029, false}, {"&4x4", 40030, false}}},
    {"&Misc",
     {{"&100% Speed", 40072, false},
      {"&50% Speed", 40073, false},
      {"&25% Speed", 40074, false},
      {nullptr, 0, false},
      {"&Sound On", 40075, false},
      {"Sound &Off", 40076, false}}},
    {"&Link",
     {{"&No Link", 40083, false},
      {"COM &1", 40084, false},
      {"COM &2", 40086, false},
      {"COM &3", 40087, false},
      {"COM &4", 40088, false}}},
};

// Compares one menu with items[*next...]; pop-ups recurse up to their END marker.
void expect_menu(HMENU menu, const std::vector<Item>& items, size_t* next, const std::string& path) {
    int position = 0;
    for (; *next < items.size(); ++position) {
        const Item& item = items[(*next)++];
        if (!item.text && item.id == END) break;
        const std::string where = path + " item " + std::to_string(position);
        ASSERT_LT(position, GetMenuItemCount(menu)) << where << " missing";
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
    EXPECT_EQ(GetMenuItemCount(menu), position) << path << ": item count";
}

TEST_F(MainWindowTest, Menu109HasEveryItemIdAndSeparator) {
    HMENU bar = GetMenu(window);
    ASSERT_NE(bar, nullptr);
    HMENU resource_menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAIN_MENU));
    ASSERT_NE(resource_menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(resource_menu), GetMenuItemCount(bar));
    DestroyMenu(resource_menu);

    ASSERT_EQ(GetMenuItemCount(bar), static_cast<int>(main_menu.size()));
    for (size_t i = 0; i < main_menu.size(); ++i) {
        EXPECT_EQ(menu_text(bar, static_cast<int>(i)), main_menu[i].first);
        HMENU popup = GetSubMenu(bar, static_cast<int>(i));
        ASSERT_NE(popup, nullptr) << main_menu[i].first;
        size_t next = 0;
        expect_menu(popup, main_menu[i].second, &next, main_menu[i].first);
    }
}

TEST_F(MainWindowTest, CloseDestroysTheWindowAndPostsQuit) {
    use_hidden_window();
    SendMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(main_window, nullptr);
    EXPECT_TRUE(host_pump_messages());
}

TEST_F(MainWindowTest, ExitCommandDestroysTheWindow) {
    use_hidden_window();
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(ID_FILE_EXIT, 0), 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(host_pump_messages());
}

TEST_F(MainWindowTest, OtherMenuCommandsLeaveTheWindowOpen) {
    for (UINT id : {ID_SIZE_2X2, ID_MISC_SOUND_OFF, ID_LINK_COM1, ID_WINDOW_DISASM}) {
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
        EXPECT_TRUE(IsWindow(window)) << id;
    }
    EXPECT_FALSE(host_pump_messages());
}

struct SizeCase {
    uint8_t width, height, scale;
};

// A 160-pixel-wide client area is narrower than the menu bar, which then wraps onto a
// second line; the client area must keep its size all the same.
TEST_F(MainWindowTest, SizeMainWindowGivesTheScaledClientAreaAndKeepsTheCorner) {
    RECT original;
    ASSERT_TRUE(GetWindowRect(window, &original));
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
        EXPECT_EQ(client.right, c.width * c.scale) << int(c.width) << "x" << int(c.height) << " scale " << int(c.scale);
        EXPECT_EQ(client.bottom, c.height * c.scale) << int(c.width) << "x" << int(c.height) << " scale " << int(c.scale);
        EXPECT_EQ(frame.left, 37);
        EXPECT_EQ(frame.top, 41);
    }
    MoveWindow(window, original.left, original.top, original.right - original.left,
               original.bottom - original.top, TRUE);
}

TEST_F(MainWindowTest, PumpDispatchesWaitingMessagesAndReportsQuitUndispatched) {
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

    PostMessageA(target, WM_APP, 0, 0);
    PostMessageA(target, WM_APP, 0, 0);
    EXPECT_FALSE(host_pump_messages());
    EXPECT_EQ(seen, 2);

    PostQuitMessage(3);
    EXPECT_TRUE(host_pump_messages());
    EXPECT_FALSE(host_pump_messages());  // the quit message was taken off the queue
    DestroyWindow(target);
}

TEST(MessageBoxHook, ReceivesTextCaptionAndStyle) {
    static std::string text, caption;
    static unsigned style;
    message_box_hook = [](const char* t, const char* c, unsigned s) {
        text = t;
        caption = c;
        style = s;
        return static_cast<int>(ANSWER_YES);
    };
    EXPECT_EQ(host_message_box("Quit Zentrix?", "Leaving", BOX_YESNO | BOX_QUESTION | BOX_SYSTEM_MODAL), ANSWER_YES);
    message_box_hook = nullptr;
    EXPECT_EQ(text, "Quit Zentrix?");
    EXPECT_EQ(caption, "Leaving");
    EXPECT_EQ(style, unsigned(BOX_YESNO | BOX_QUESTION | BOX_SYSTEM_MODAL));
}

}  // namespace
