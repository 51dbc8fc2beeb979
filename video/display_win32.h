// The DirectDraw display: a primary surface clipped to the main window, a palette in
// 8-bit desktop modes and a 200 x 200 back surface in system memory that the frame
// conversion (video/screen.h) fills and Blt stretches into the client area.
#pragma once
#include <windows.h>
#include <ddraw.h>

#include <cstdint>

// Creates every DirectDraw object for the main window. A failed step ends in
// display_fatal with its message, or returns false without one (back surface steps).
bool init_display(HWND window);
// Releases every DirectDraw object; safe to call twice.
void release_display();
// release_display, the "Leaving" box with the message, debug output, DestroyWindow.
int display_fatal(HWND window, const char* message);
// Once per frame: converts the displayed VIDEO_RAM page into the back surface and
// presents it; recovers lost surfaces.
void update_screen();
// Stretches the back surface into the main window's client area.
void present_screen();
// Client area of lcd_width x lcd_height times scale, keeping the top-left corner.
void size_window(HWND window, int scale);
// The palette handler (WM_QUERYNEWPALETTE, WM_PALETTECHANGED of another window):
// realises the palette and matches the four shades again. Nothing without a palette.
void realise_palette();
// The pixel value that the surface uses for a GDI colour; FFFFFFFFh when it cannot be
// found. Borrows the surface's top-left pixel and puts it back.
uint32_t match_colour(IDirectDrawSurface* surface, COLORREF colour);
