// The debug windows' context menus: the first pop-up of a menu resource shown at a
// point, its commands sent to the window as WM_COMMAND.
#pragma once
#include <windows.h>

// Loads menu resource menu_id and tracks its first pop-up at screen point (x, y) (the
// cursor when x and y are -1, as WM_CONTEXTMENU gives them from the keyboard). prepare,
// when given, may grey or enable items first. A menu that cannot be loaded or shown is
// reported as "GetSubMenu Error : %d" or "TPM Error : %d" with the system error code.
void show_context_menu(HWND owner, int menu_id, int x, int y, void (*prepare)(HMENU popup) = nullptr);
