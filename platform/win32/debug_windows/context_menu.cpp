/*
 * Loads a menu resource, shows its first submenu as a popup at a screen position and frees it
 * again; the chosen command goes to the owner window as WM_COMMAND. Failures are shown in a
 * message box.
 */
#include "platform/win32/debug_windows/context_menu.h"

#include <cstdio>

#include "core/host.h"
#include "platform/win32/debug_windows/data_window_layout.h"

namespace {

void report(const char* what) {
    char text[64];
    std::snprintf(text, sizeof text, "%s : %lu", what, static_cast<unsigned long>(GetLastError()));
    host_message_box(text, "...", BOX_OK | BOX_EXCLAMATION);
}

}  // namespace

void show_context_menu(HWND owner, int menu_id, int x, int y, void (*prepare)(HMENU)) {
    HMENU menu = LoadMenuA(resource_instance(), MAKEINTRESOURCEA(menu_id));
    HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
    if (!popup) {
        // Also reached when the menu did not load. Reported before DestroyMenu, which could change
        // the last error.
        report("GetSubMenu Error");
        if (menu) DestroyMenu(menu);
        return;
    }
    // Lets the caller adjust the items before they are shown.
    if (prepare) prepare(popup);
    if (x == -1 && y == -1) {
        POINT cursor;
        GetCursorPos(&cursor);
        x = cursor.x;
        y = cursor.y;
    }
    if (!TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr)) report("TPM Error");
    // This frees the popup too, as a submenu belongs to its menu.
    DestroyMenu(menu);
}
