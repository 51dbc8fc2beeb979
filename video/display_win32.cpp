// The DirectDraw display. (Only window sizing so far; the surfaces come next.)
#include "video/display_win32.h"

#include "video/lcd.h"

bool init_display(HWND) { return true; }
void release_display() {}
int display_fatal(HWND window, const char* message) {
    release_display();
    MessageBoxA(nullptr, message, "Leaving", MB_OK | MB_ICONEXCLAMATION);
    OutputDebugStringA(message);
    DestroyWindow(window);
    return 0;
}
void update_screen() {}
void present_screen() {}
void realise_palette() {}
uint32_t match_colour(IDirectDrawSurface*, COLORREF) { return 0xFFFFFFFFu; }

void size_window(HWND window, int scale) {
    RECT place;
    if (!window || !GetWindowRect(window, &place)) return;
    const LONG width = static_cast<LONG>(lcd_width) * scale;
    const LONG height = static_cast<LONG>(lcd_height) * scale;
    RECT frame = {0, 0, width, height};
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    const DWORD ex_style = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
    // Turns the client size into an outer size with borders, caption and one menu line. The left
    // and top edges become negative, hence the differences below: with 8-pixel borders a width of
    // 400 gives -8 to 408, so 416.
    AdjustWindowRectEx(&frame, style, GetMenu(window) != nullptr, ex_style);
    MoveWindow(window, place.left, place.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);

    // A menu bar wider than the window wraps onto more lines than AdjustWindowRectEx
    // counts; grow the window by what the client area lost so the picture keeps its size.
    RECT client;
    // Measured after the first move, since only then is the wrapping known. If 400 was wanted and
    // a second menu line leaves 380, the window grows by 20.
    if (GetClientRect(window, &client) && client.bottom != height && height > 0) {
        MoveWindow(window, place.left, place.top, frame.right - frame.left,
                   frame.bottom - frame.top + (height - client.bottom), TRUE);
    }
}
