// The Windows side of the host seam: message boxes, the message pump and the main
// window. The sound device is audio.cpp, the COM port serial_port.cpp.
#include "core/host.h"
#include "core/machine.h"
#include "debugger/attach.h"
#include "debugger/debug_host.h"
#include "debugger/disasm_view.h"
#include "platform/win32/debug_windows/debug_windows.h"
#include "platform/win32/display.h"
#include "platform/win32/host.h"
#include "platform/win32/main_window.h"
#include "video/screen.h"

int (*message_box_hook)(const char* text, const char* caption, unsigned style) = nullptr;

namespace {
// zentrix.exe and the Windows tests run the machine with the debugger attached.
struct AttachAtStart {
    AttachAtStart() { attach_debugger(); }
} attach_at_start;
}  // namespace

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

namespace {
// While the machine runs, the loop offers to pump at every line end, 15,720 times a
// second at full speed; each look into the queue costs a round trip to the window
// system (under wine, to the wine server and the X connection), which would take half
// a core. So the loop's looks are at most a millisecond apart, far below what a user
// can notice; messages are still handled at once inside the audio wait and the stopped
// debugger, whose waits make the next look happen (host_wait).
LARGE_INTEGER last_look;
bool look_next = true;

bool time_to_look() {
    if (!emulation_running || look_next) return true;
    static LARGE_INTEGER ticks_per_second;
    if (!ticks_per_second.QuadPart) QueryPerformanceFrequency(&ticks_per_second);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart - last_look.QuadPart >= ticks_per_second.QuadPart / 1000;
}
}  // namespace

bool host_pump_messages() {
    if (!time_to_look()) return false;
    look_next = false;
    QueryPerformanceCounter(&last_look);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) return true;
        dispatch_window_message(&message);
    }
    return false;
}

void (*wait_hook)() = nullptr;

void host_wait(uint32_t milliseconds) {
    if (wait_hook) return wait_hook();
    // Wakes for any input or posted message, so keys and menu commands are handled as
    // soon as they come (the timer resolution is 1 ms while the sound device is open).
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
    look_next = true;
}

void host_size_main_window() {
    if (main_window) size_window(main_window, window_scale);
}

void host_show_stop() {
    disasm_view_at_stop();
    refresh_debug_windows();
}
void host_refresh_debug_windows() { refresh_debug_windows(); }
void host_open_breakpoint_window() { open_debug_window(WIN_BP); }
void host_open_watch_window() { open_debug_window(WIN_WATCH); }
void host_update_screen() { update_screen(); }
