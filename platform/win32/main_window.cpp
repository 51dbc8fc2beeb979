// The main window: a modeless dialog whose client area shows the console screen and
// whose menu bar carries the emulator's commands. Its messages become calls of the rules
// in app/main_window.h and app/input.h; their results become Windows calls here.
#include "platform/win32/main_window.h"

#include <windowsx.h>

#include <cctype>
#include <cstring>

#include "app/input.h"
#include "app/main_window.h"
#include "app/settings.h"
#include "core/machine.h"
#include "debugger/breakpoints.h"
#include "platform/win32/debug_windows/debug_windows.h"
#include "platform/win32/display.h"
#include "platform/win32/file_dialog.h"
#include "platform/win32/resource.h"
#include "video/pcx.h"
#include "video/screen.h"

HINSTANCE app_instance;
HWND main_window;

namespace {
// Windows' class atom of dialog boxes ("#32770").
constexpr ATOM DIALOG_CLASS_ATOM = 32770;

// Filter pairs of the file dialogs (the literal's own NUL ends the list).
constexpr char PCX_FILTER[] = "PCX files (*.PCX)\0*.PCX\0";
constexpr char ZXS_FILTER[] = "ZXS files (*.ZXS)\0*.ZXS\0";
constexpr char ZXM_FILTER[] = "ZXM movies (*.ZXM)\0*.ZXM\0";

bool is_dialog(HWND window) {
    return static_cast<ATOM>(GetClassLongPtrA(window, GCW_ATOM)) == DIALOG_CLASS_ATOM;
}

bool is_key_message(UINT message) {
    return message == WM_KEYDOWN || message == WM_SYSKEYDOWN || message == WM_KEYUP || message == WM_SYSKEYUP;
}

HWND place_window(int index) {
    if (index == WIN_MAIN) return main_window;
    return index > 0 && index < WINDOW_COUNT ? debug_windows[index] : nullptr;
}

PlaceRect window_rect(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return {r.left, r.top, r.right, r.bottom};
}

// A window that lies off every monitor (a place saved on a screen that is gone, or a
// hand-edited zentrix.ini) is moved onto the work area of the nearest one.
void keep_on_screen(HWND window) {
    const PlaceRect rect = window_rect(window);
    const RECT r = {rect.left, rect.top, rect.right, rect.bottom};
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoA(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    const RECT& m = monitor.rcMonitor;
    if (rects_meet(rect, {m.left, m.top, m.right, m.bottom})) return;
    const RECT& w = monitor.rcWork;
    const PlaceRect moved = move_into_area(rect, {w.left, w.top, w.right, w.bottom});
    SetWindowPos(window, nullptr, moved.left, moved.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The Misc items and File > Stop Recording brought in line with the settings and the movie.
void apply_menu_states() {
    HMENU menu = main_window ? GetMenu(main_window) : nullptr;
    if (!menu) return;
    MenuItemState states[MISC_ITEM_COUNT + 1];
    misc_menu_states(states);
    states[MISC_ITEM_COUNT] = stop_recording_state();
    for (const MenuItemState& s : states)
        EnableMenuItem(menu, static_cast<UINT>(s.id), MF_BYCOMMAND | (s.grayed ? MF_GRAYED : MF_ENABLED));
}

// With Alt held, the '&' letter of an item of the window's menu bar opens that menu: the
// key is the menu's, not the console's.
bool opens_a_menu(HWND window, WPARAM key, LPARAM flags) {
    constexpr LPARAM ALT_HELD = 1 << 29;  // the key message's context code
    HMENU bar = window && (flags & ALT_HELD) ? GetMenu(window) : nullptr;
    const int count = bar ? GetMenuItemCount(bar) : 0;
    for (int i = 0; i < count; ++i) {
        char text[64] = {};
        GetMenuStringA(bar, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        const char* amp = text;
        while ((amp = std::strchr(amp, '&')) != nullptr && amp[1] == '&') amp += 2;  // "&&" is a plain '&'
        if (amp && std::toupper(static_cast<unsigned char>(amp[1])) == static_cast<int>(key)) return true;
    }
    return false;
}

void menu_command(HWND window, int id) {
    const MenuCommand c = decode_command(id);
    char name[FILE_NAME_CHARS];
    switch (c.command) {
        case Command::SAVE_PCX:
            if (geometry_valid() && save_file_dialog(window, name, PCX_FILTER, "PCX"))
                save_pcx_command(name, c.value);
            break;
        case Command::LOAD_STATE:
            if (open_file_dialog(window, name, ZXS_FILTER, "ZXS")) load_state_command(name);
            break;
        case Command::SAVE_STATE:
            if (save_file_dialog(window, name, ZXS_FILTER, "ZXS")) save_state_command(name, sizeof name);
            break;
        case Command::EXIT:
            DestroyWindow(window);
            break;
        case Command::OPEN_WINDOW:
            open_debug_window(c.value);
            break;
        case Command::OPEN_PROGRAM_WINDOW:
            if (c.value == PROGRAM_WINDOW_CALL_STACK) open_call_stack_window();
            else open_profiler_window();
            break;
        case Command::SIZE:
            size_window(window, c.value);
            window_scale = static_cast<uint8_t>(c.value);
            break;
        case Command::SPEED:
            change_speed(static_cast<uint16_t>(c.value));
            apply_menu_states();
            break;
        case Command::SOUND:
            change_sound(c.value != 0);
            apply_menu_states();
            break;
        case Command::LINK:
            change_link(c.value);
            break;
        case Command::RECORD_MOVIE:
            if (save_file_dialog(window, name, ZXM_FILTER, "ZXM")) record_movie_command(name);
            apply_menu_states();
            break;
        case Command::STOP_RECORDING:
            stop_recording_command();
            apply_menu_states();
            break;
        case Command::PLAY_MOVIE:
            if (open_file_dialog(window, name, ZXM_FILTER, "ZXM")) play_movie_command(name);
            break;
        case Command::HISTORY:
            change_history(c.value != 0);
            apply_menu_states();
            break;
        case Command::NONE:
            break;
    }
}

// A debug window open at shutdown records its place while it still exists, then goes.
bool destroy_open_debug_window(int index) {
    HWND window = debug_windows[index];
    if (!window || !IsWindow(window)) return false;
    save_window_place(index);
    DestroyWindow(window);
    debug_windows[index] = nullptr;
    return true;
}
}  // namespace

INT_PTR CALLBACK main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    keyboard_handler(window, message, wparam, lparam);
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_INITMENUPOPUP:
            apply_menu_states();
            return TRUE;
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            // F10 is a quit key here, not the key that opens the menu bar (which would take
            // the next arrow keys away from the console); other system keys (Alt+F4, Alt+
            // letter) keep their meaning.
            return wparam == VK_F10;
        case WM_LBUTTONDOWN: {
            // The window keeps the mouse while the stylus is down, so the release comes here
            // wherever the button goes up.
            RECT client;
            if (GetClientRect(window, &client) &&
                mouse_stylus_press(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), client.right, client.bottom))
                SetCapture(window);
            return TRUE;
        }
        case WM_MOUSEMOVE: {
            RECT client;
            if (GetClientRect(window, &client) &&
                mouse_stylus_move(GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), client.right, client.bottom) &&
                GetCapture() == window)
                ReleaseCapture();
            return TRUE;
        }
        case WM_LBUTTONUP:
            mouse_stylus_release();
            if (GetCapture() == window) ReleaseCapture();
            return TRUE;
        case WM_CAPTURECHANGED:
            // Another window took the mouse: the release will not come here. The keys stay.
            if (reinterpret_cast<HWND>(lparam) != window) mouse_stylus_release();
            return TRUE;
        case WM_PAINT: {
            // The background is painted first, so the picture drawn after it stays.
            PAINTSTRUCT paint;
            BeginPaint(window, &paint);
            EndPaint(window, &paint);
            if (break_flag && emulation_running) present_screen();
            return TRUE;
        }
        case WM_SIZE:
            InvalidateRect(window, nullptr, FALSE);
            UpdateWindow(window);
            return TRUE;
        case WM_QUERYNEWPALETTE:
            realise_palette();
            return TRUE;
        case WM_PALETTECHANGED:
            if (reinterpret_cast<HWND>(wparam) != window) realise_palette();
            return TRUE;
        case WM_COMMAND:
            menu_command(window, LOWORD(wparam));
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(window);
            return TRUE;
        case WM_DESTROY:
            shutdown_sequence({destroy_debug_dialogs, destroy_open_debug_window, save_window_place});
            if (window == main_window) main_window = nullptr;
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

PcKey pc_key(WPARAM virtual_key) {
    switch (virtual_key) {
        case VK_UP: return PcKey::UP;
        case VK_DOWN: return PcKey::DOWN;
        case VK_LEFT: return PcKey::LEFT;
        case VK_RIGHT: return PcKey::RIGHT;
        case VK_F1: return PcKey::F1;
        case VK_F2: return PcKey::F2;
        case VK_F3: return PcKey::F3;
        case VK_F4: return PcKey::F4;
        case VK_F9: return PcKey::F9;
        case VK_F10: return PcKey::F10;
        case VK_F11: return PcKey::F11;
        case VK_F12: return PcKey::F12;
        case 'A': return PcKey::A;
        case 'S': return PcKey::S;
        case 'Z': return PcKey::Z;
        case 'X': return PcKey::X;
        case 'L': return PcKey::L;
        case 'P': return PcKey::P;
        case VK_BACK: return PcKey::BACKSPACE;
        default: return PcKey::OTHER;
    }
}

void release_input_on_leaving(UINT message, WPARAM wparam) {
    if (message == WM_KILLFOCUS || message == WM_ENTERMENULOOP || message == WM_CANCELMODE ||
        (message == WM_ACTIVATE && LOWORD(wparam) == WA_INACTIVE))
        release_held_input();
}

void keyboard_handler(HWND window, UINT message, WPARAM key, LPARAM flags) {
    release_input_on_leaving(message, key);
    if (!is_key_message(message)) return;
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    if (down && opens_a_menu(window, key, flags)) return;
    if (handle_key(pc_key(key), down)) show_in_disasm_edit_box(step_constant_text().c_str());
}

void show_speed_and_sound_settings() {
    apply_menu_states();
    show_speed_note();
}

void save_window_place(int index) {
    HWND window = place_window(index);
    const bool exists = window && IsWindow(window);
    record_window_place(index, exists, exists ? window_rect(window) : PlaceRect{});
}

void restore_window_place(int index) {
    PlaceRect rect;
    if (!main_window || !place_to_restore(index, &rect)) return;
    if (index != WIN_MAIN)
        SendMessageA(main_window, WM_COMMAND, MAKEWPARAM(opening_command(index), 0), 0);
    HWND window = place_window(index);
    if (!window) return;  // the debug window could not be opened
    MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    keep_on_screen(window);
}

void dispatch_window_message(MSG* message) {
    // The debug windows are dialogs with controls and get dialog keyboard handling; the
    // main window has no controls and needs its arrow keys as console buttons.
    HWND root = message->hwnd ? GetAncestor(message->hwnd, GA_ROOT) : nullptr;
    if (root && root != main_window && is_dialog(root) && IsDialogMessageA(root, message)) return;
    TranslateMessage(message);
    DispatchMessageA(message);
}
