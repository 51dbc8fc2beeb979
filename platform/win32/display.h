// The DirectDraw display: a primary surface clipped to the main window, a palette in
// 8-bit desktop modes and a 200 x 200 back surface in system memory that the frame
// conversion (video/screen.h) fills and Blt stretches into the client area.
#pragma once
#include <windows.h>
#include <ddraw.h>

#include <cstdint>

// The DirectDraw objects; each null while it does not exist.
extern IDirectDraw* direct_draw;
extern IDirectDrawSurface* primary_surface;  // the desktop, clipped to the main window
extern IDirectDrawSurface* back_surface;     // 200 x 200, system memory, desktop format
extern IDirectDrawPalette* display_palette;  // 8-bit palettised desktops only
// The one description record that creates the surfaces and receives each lock's
// pitch and pixel pointer.
extern DDSURFACEDESC surface_description;
extern PALETTEENTRY palette_entries[256];

// pixel_format from the desktop's pixel format description (video/screen.h has the
// rule); init_display calls it with the primary surface's format.
void set_pixel_format(const DDPIXELFORMAT& format);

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
