// Program entry of zentrix.exe.
#include "ui/main_window_win32.h"

#include <commctrl.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show_code) {
    InitCommonControls();
    if (!create_main_window(instance, show_code)) return 0;

    MSG message;
    BOOL got;
    while ((got = GetMessageA(&message, nullptr, 0, 0)) != 0) {
        // GetMessageA returns -1 on failure, which passes the nonzero test; message holds nothing
        // valid to dispatch then.
        if (got == -1) break;
        dispatch_window_message(&message);
    }
    // After WM_QUIT, wParam holds the code given to PostQuitMessage.
    return got == -1 ? 0 : static_cast<int>(message.wParam);
}
