// The Windows side of the host seam: message boxes, the message pump and the main
// window. The sound device is sound/audio_win32.cpp, the COM port core/serial_port_win32.cpp.
#include "core/host.h"
#include "debugger/debug_windows_win32.h"
#include "ui/host_win32.h"
#include "ui/main_window_win32.h"
#include "video/display_win32.h"
#include "video/screen.h"

int (*message_box_hook)(const char* text, const char* caption, unsigned style) = nullptr;

int host_message_box(const char* text, const char* caption, unsigned style) {
    if (message_box_hook) return message_box_hook(text, caption, style);

    UINT flags;
    switch (style & BOX_BUTTONS) {
        case BOX_OKCANCEL: flags = MB_OKCANCEL; break;
        case BOX_YESNO: flags = MB_YESNO; break;
        default: flags = MB_OK; break;
    }
    // The icon is a value in bits 4-7, not a set of bits (question 2, exclamation 3).
    switch (style & 0xF0) {
        case BOX_EXCLAMATION: flags |= MB_ICONEXCLAMATION; break;
        case BOX_QUESTION: flags |= MB_ICONQUESTION; break;
        default: break;
    }
    // Without an owner a task-modal box disables every window of the program, so no
    // menu command or debug-window edit can run underneath it.
    flags |= (style & BOX_SYSTEM_MODAL) ? MB_SYSTEMMODAL : MB_TASKMODAL;

    switch (MessageBoxA(nullptr, text ? text : "", caption ? caption : "", flags)) {
        case IDOK: return ANSWER_OK;
        case IDYES: return ANSWER_YES;
        case IDNO: return ANSWER_NO;
        case IDCANCEL: return ANSWER_CANCEL;
        default:  // the box could not be shown: the answer that changes nothing
            switch (style & BOX_BUTTONS) {
                case BOX_OKCANCEL: return ANSWER_CANCEL;
                case BOX_YESNO: return ANSWER_NO;
                default: return ANSWER_OK;
            }
    }
}

bool host_pump_messages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) return true;
        dispatch_window_message(&message);
    }
    return false;
}

void (*wait_message_hook)() = nullptr;

void host_wait_message() {
    if (wait_message_hook) return wait_message_hook();
    WaitMessage();
}

void host_size_main_window() {
    if (main_window) size_window(main_window, window_scale);
}

void host_refresh_debug_windows() { refresh_debug_windows(); }
void host_open_breakpoint_window() { open_debug_window(WIN_BP); }
void host_open_watch_window() { open_debug_window(WIN_WATCH); }
void host_update_screen() { update_screen(); }
