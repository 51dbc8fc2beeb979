// The main window: a modeless dialog whose client area shows the console screen and
// whose menu bar carries the emulator's commands.
#include "ui/main_window_win32.h"

#include "ui/resource.h"
#include "video/lcd.h"

HINSTANCE app_instance;
HWND main_window;

namespace {
// Windows' class atom of dialog boxes ("#32770").
constexpr ATOM DIALOG_CLASS_ATOM = 32770;

bool is_dialog(HWND window) {
    return static_cast<ATOM>(GetClassLongPtrA(window, GCW_ATOM)) == DIALOG_CLASS_ATOM;
}
}  // namespace

INT_PTR CALLBACK main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wparam) == ID_FILE_EXIT) DestroyWindow(window);
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(window);
            return TRUE;
        case WM_DESTROY:
            if (window == main_window) main_window = nullptr;
            PostQuitMessage(0);
            return TRUE;
        default:
            return FALSE;
    }
}

HWND create_main_window(HINSTANCE instance, int show_code) {
    app_instance = instance;
    main_window = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_MAIN_WINDOW), nullptr,
                                     main_window_proc, 0);
    if (!main_window) return nullptr;
    ShowWindow(main_window, show_code);
    UpdateWindow(main_window);
    return main_window;
}

// Filled in by the main window's commands and input handling.
void keyboard_handler(UINT, WPARAM) {}
void show_speed_and_sound_settings() {}
void save_window_place(int) {}
void restore_window_place(int) {}

void dispatch_window_message(MSG* message) {
    // The debug windows are dialogs with controls and get dialog keyboard handling; the
    // main window has no controls and needs its arrow keys as console buttons.
    HWND root = message->hwnd ? GetAncestor(message->hwnd, GA_ROOT) : nullptr;
    if (root && root != main_window && is_dialog(root) && IsDialogMessageA(root, message)) return;
    TranslateMessage(message);
    DispatchMessageA(message);
}
