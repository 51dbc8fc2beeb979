// Which messages the pump hands to dialog keyboard handling: the debug windows (dialogs
// with controls) get Tab navigation, the main window gets every key as a console button.
#include <gtest/gtest.h>

#include <vector>

#include "core/host.h"
#include "core/machine.h"
#include "debugger/breakpoints.h"
#include "platform/win32/main_window.h"

namespace {

// An in-memory dialog template: a caption-less popup with two edit controls.
std::vector<WORD> two_edit_template() {
    std::vector<WORD> t;
    auto dword = [&](DWORD v) {
        t.push_back(LOWORD(v));
        t.push_back(HIWORD(v));
    };
    auto align = [&] { if (t.size() % 2) t.push_back(0); };  // DWORD boundaries
    dword(WS_POPUP | WS_VISIBLE | DS_SETFONT);
    dword(0);
    t.push_back(2);  // controls
    t.push_back(0); t.push_back(0); t.push_back(100); t.push_back(40);
    t.push_back(0);  // no menu
    t.push_back(0);  // standard class
    t.push_back(0);  // no caption
    t.push_back(8);  // font size, then name
    for (const char* c = "MS Sans Serif"; *c; ++c) t.push_back(static_cast<WORD>(*c));
    t.push_back(0);
    for (WORD id = 1; id <= 2; ++id) {
        align();
        dword(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL);
        dword(0);
        t.push_back(5); t.push_back(static_cast<WORD>(5 + 15 * (id - 1))); t.push_back(80); t.push_back(12);
        t.push_back(id);
        t.push_back(0xFFFF); t.push_back(0x0081);  // edit control
        t.push_back(0);                              // no text
        t.push_back(0);                              // no creation data
    }
    return t;
}

INT_PTR CALLBACK plain_dialog(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST(MessageRouting, TabMovesBetweenTheControlsOfADebugWindow) {
    std::vector<WORD> tmpl = two_edit_template();
    HWND dialog = CreateDialogIndirectParamA(GetModuleHandleA(nullptr),
                                             reinterpret_cast<LPCDLGTEMPLATEA>(tmpl.data()), nullptr,
                                             plain_dialog, 0);
    ASSERT_NE(dialog, nullptr) << GetLastError();
    HWND first = GetDlgItem(dialog, 1), second = GetDlgItem(dialog, 2);
    SetFocus(first);
    ASSERT_EQ(GetFocus(), first);
    PostMessageA(first, WM_KEYDOWN, VK_TAB, 1);
    EXPECT_FALSE(host_pump_messages());
    EXPECT_EQ(GetFocus(), second);
    DestroyWindow(dialog);
    host_pump_messages();
}

std::vector<WPARAM> keys_seen;
INT_PTR CALLBACK recording_main_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_KEYDOWN) keys_seen.push_back(wparam);
    return main_window_proc(window, message, wparam, lparam);
}

TEST(MessageRouting, MainWindowReceivesArrowAndTabKeys) {
    HWND window = create_main_window(GetModuleHandleA(nullptr), SW_SHOWNORMAL);
    ASSERT_NE(window, nullptr);
    SetWindowLongPtrA(window, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(recording_main_proc));
    keys_seen.clear();
    for (WPARAM key : {WPARAM(VK_LEFT), WPARAM(VK_UP), WPARAM(VK_TAB), WPARAM('A')})
        PostMessageA(window, WM_KEYDOWN, key, 1);
    EXPECT_FALSE(host_pump_messages());
    EXPECT_EQ(keys_seen, (std::vector<WPARAM>{VK_LEFT, VK_UP, VK_TAB, 'A'}));
    // The shutdown sequence writes zentrix.ini (in the temporary folder) and asks to quit.
    char home[MAX_PATH], temp[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, home);
    GetTempPathA(MAX_PATH, temp);
    SetCurrentDirectoryA(temp);
    DestroyWindow(window);
    DeleteFileA("zentrix.ini");
    SetCurrentDirectoryA(home);
    quit_requested = false;
    run_permission = false;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        if (message.message != WM_QUIT) DispatchMessageA(&message);
}

}  // namespace
