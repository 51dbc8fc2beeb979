// What a list view holds, as its control gives it back.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>

// The text of a cell of the list view `id` in `window` (column 0 is the row's label).
inline std::string list_view_text(HWND window, int id, int row, int column = 0) {
    char text[256] = {};
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendDlgItemMessageA(window, id, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return text;
}
inline int list_view_count(HWND window, int id) {
    return static_cast<int>(SendDlgItemMessageA(window, id, LVM_GETITEMCOUNT, 0, 0));
}
