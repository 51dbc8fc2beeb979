// How a row of a list view looks: the list printed into a bitmap (WM_PRINTCLIENT, which
// draws as WM_PAINT does, custom draw included), whatever window has the focus.
#pragma once
#include <windows.h>
#include <commctrl.h>


// The share (0-100 %) of the pixels of a cell (the row's label for column 0) drawn in
// the highlight colour, as a selected row is.
inline int highlighted_share(HWND list, int row, int column = 0) {
    RECT client;
    GetClientRect(list, &client);
    const int width = client.right, height = client.bottom;
    if (width <= 0 || height <= 0) return -1;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageA(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    GdiFlush();
    RECT cell{};
    cell.top = column;
    cell.left = LVIR_LABEL;
    SendMessageA(list, column ? LVM_GETSUBITEMRECT : LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&cell));
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const DWORD wanted = static_cast<DWORD>(GetRValue(highlight)) << 16 | GetGValue(highlight) << 8 | GetBValue(highlight);
    const DWORD* pixels = static_cast<const DWORD*>(bits);
    int all = 0, lit = 0;
    for (int y = cell.top < 0 ? 0 : cell.top; y < cell.bottom && y < height; ++y)
        for (int x = cell.left < 0 ? 0 : cell.left; x < cell.right && x < width; ++x, ++all)
            if ((pixels[y * width + x] & 0xFFFFFF) == wanted) ++lit;
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return all ? lit * 100 / all : -1;
}
