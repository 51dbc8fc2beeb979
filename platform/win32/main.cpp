// Program entry of zentrix.exe: the main window, start-up, the saved window places, the
// display, the emulation loop, and the orderly shutdown with the last messages drained.
#include <windows.h>
#include <commctrl.h>

#include "app/launch.h"
#include "app/main_window.h"
#include "app/settings.h"
#include "core/host.h"
#include "core/loop.h"
#include "core/machine.h"
#include "core/serial.h"
#include "core/startup.h"
#include "debugger/trace.h"
#include "platform/win32/debug_windows/debug_windows.h"
#include "platform/win32/display.h"
#include "platform/win32/main_window.h"
#include "video/screen.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show_code) {
    InitCommonControls();
    if (!create_main_window(instance, show_code)) return 0;
    // Scale 1 while the geometry is still zero: an empty client area until start-up.
    size_window(main_window, 1);
    start_up(command_line);
    for (int index = 0; index < WINDOW_COUNT; ++index) restore_window_place(index);
    // Without a saved rectangle the window takes the console's geometry at window_scale,
    // both known now: a program that keeps the reset geometry never writes a changed LCV,
    // so no later write would size it.
    PlaceRect saved;
    if (!place_to_restore(WIN_MAIN, &saved)) size_window(main_window, window_scale);
    if (!init_display(main_window)) return 0;
    show_speed_and_sound_settings();

    if (!quit_requested) {
        emulation_running = true;
        emulation_loop();
    }
    emulation_running = false;
    // A trace still open (F9 ends the program with the debug windows up) is put in place
    // of its name; its log went to a temporary file until now.
    close_trace();
    release_display();
    shut_down();
    serial_close();
    if (!release_clipboard_block() && debug_mode)
        host_message_box("Can't free Clipboard mem!", "...", BOX_OK | BOX_EXCLAMATION);
    if (debug_mode) host_message_box("Trying to quit...", "Leaving", BOX_OK | BOX_EXCLAMATION);

    PostQuitMessage(0);
    MSG message;
    BOOL got;
    while ((got = GetMessageA(&message, nullptr, 0, 0)) != 0) {
        if (got == -1) break;
        dispatch_window_message(&message);
    }
    release_display();
    return got == -1 ? 0 : static_cast<int>(message.wParam);
}
