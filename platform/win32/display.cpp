// The DirectDraw display: the desktop's primary surface clipped to the main window, a
// palette in 8-bit desktop modes, and a 200 x 200 back surface in system memory that the
// portable frame conversion fills once a frame and Blt stretches into the client area.
#include "platform/win32/display.h"

#include <cstring>

#include "core/machine.h"
#include "platform/win32/main_window.h"
#include "video/lcd.h"
#include "video/screen.h"

// Each frame goes through update_screen: lock the back surface, let convert_displayed_page write
// the pixels, unlock, then present_screen stretches them onto the desktop. init_display builds the
// objects in order of dependence and release_display takes them down again. The pointers are
// shared globals that recovery of a lost surface can replace, so code must read them again after
// recover_if_lost. surface_description is shared too: each creation and each back surface lock
// overwrites it.
IDirectDraw* direct_draw;
IDirectDrawSurface* primary_surface;
IDirectDrawSurface* back_surface;
IDirectDrawPalette* display_palette;
DDSURFACEDESC surface_description;
PALETTEENTRY palette_entries[256];

namespace {
constexpr DWORD BACK_SURFACE_SIZE = 200;  // the largest console geometry, 200 x 200
constexpr HRESULT WAS_STILL_DRAWING = static_cast<HRESULT>(0x8876021Cu);  // DDERR_WASSTILLDRAWING

// Clearing the pointer is what lets the null tests elsewhere stand for "does not exist".
template <typename T>
void release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// The whole surface locked into the shared description.
bool lock_back_surface() {
    return back_surface->Lock(nullptr, &surface_description, DDLOCK_WAIT, nullptr) == DD_OK;
}

// A surface that lost its memory (a mode change, another program taking the screen) is
// restored; when that fails too everything is released and made again.
bool recover_if_lost(IDirectDrawSurface* surface) {
    // When Restore fails, the surface passed in is released and the argument dangles, even if the
    // result is true. Callers go on with the global pointer, never with a copy taken before the
    // call.
    if (surface->IsLost() != DDERR_SURFACELOST) return true;
    if (SUCCEEDED(surface->Restore())) return true;
    release_display();
    return init_display(main_window);
}
}  // namespace

void set_pixel_format(const DDPIXELFORMAT& format) {
    set_pixel_format(format.dwFlags, format.dwRGBBitCount, format.dwGBitMask);
}

// Expects that no DirectDraw object exists yet: the globals are overwritten without a release, so
// a repeated call needs release_display first.
bool init_display(HWND window) {
    if (FAILED(DirectDrawCreate(nullptr, &direct_draw, nullptr))) {
        direct_draw = nullptr;
        return display_fatal(window, "Couldn't create DirectDraw object.\n");
    }
    if (FAILED(direct_draw->SetCooperativeLevel(window, DDSCL_NORMAL)))
        return display_fatal(window, "Couldn't set cooperative level.\n");

    std::memset(&surface_description, 0, sizeof surface_description);
    surface_description.dwSize = sizeof surface_description;
    surface_description.dwFlags = DDSD_CAPS;
    surface_description.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (FAILED(direct_draw->CreateSurface(&surface_description, &primary_surface, nullptr))) {
        primary_surface = nullptr;
        return display_fatal(window, "Couldn't create primary surface.\n");
    }

    // The clipper follows the visible region of the window, so a Blt to the desktop surface does
    // not paint over windows lying on top of it.
    IDirectDrawClipper* clipper = nullptr;
    if (FAILED(direct_draw->CreateClipper(0, &clipper, nullptr)))
        return display_fatal(window, "Couldn't create the clipper.\n");
    if (FAILED(clipper->SetHWnd(0, window))) {
        clipper->Release();
        return display_fatal(window, "Couldn't set the hwnd.\n");
    }
    const HRESULT attached = primary_surface->SetClipper(clipper);
    clipper->Release();  // the primary surface keeps its own reference
    if (FAILED(attached)) return display_fatal(window, "Couldn't set the clipper.\n");

    DDPIXELFORMAT format;
    std::memset(&format, 0, sizeof format);
    format.dwSize = sizeof format;
    if (FAILED(primary_surface->GetPixelFormat(&format)))
        return display_fatal(window, "Couldn't get pixel format.\n");
    set_pixel_format(format);

    const bool palettised = (format.dwFlags & DDPF_PALETTEINDEXED8) != 0;
    if (palettised) {
        // Entries 1-4 hold black and the three lighter shades; the others stay black.
        std::memset(palette_entries, 0, sizeof palette_entries);
        const BYTE levels[4] = {0, 128, 192, 255};
        // The level for i goes to entry i + 1: i = 2 puts 192, 192, 192 into entry 3.
        for (int i = 0; i < 4; ++i)
            palette_entries[i + 1] = {levels[i], levels[i], levels[i], 0};
        reset_shade_colours();
        if (FAILED(direct_draw->CreatePalette(DDPCAPS_8BIT, palette_entries, &display_palette, nullptr))) {
            display_palette = nullptr;
            return display_fatal(window, "Couldn't create palette.\n");
        }
        if (FAILED(primary_surface->SetPalette(display_palette)))
            return display_fatal(window, "Couldn't get and/or set the palette.\n");
        if (FAILED(display_palette->GetEntries(0, 0, 256, palette_entries)))
            return display_fatal(window, "Can't read the palette entries.\n");
    }

    std::memset(&surface_description, 0, sizeof surface_description);
    surface_description.dwSize = sizeof surface_description;
    // No pixel format is requested, so the surface takes that of the primary surface, the one
    // set_pixel_format was just given for the conversion.
    surface_description.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    surface_description.dwHeight = BACK_SURFACE_SIZE;
    surface_description.dwWidth = BACK_SURFACE_SIZE;
    surface_description.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    if (direct_draw->CreateSurface(&surface_description, &back_surface, nullptr) != DD_OK) {
        // A null back surface beside a live direct_draw is the state in which update_screen tries
        // the creation again.
        back_surface = nullptr;
        return false;
    }
    if (palettised && FAILED(back_surface->SetPalette(display_palette)))
        return display_fatal(window, "Couldn't get and/or set the palette.\n");

    if (back_surface->IsLost() == DDERR_SURFACELOST && FAILED(back_surface->Restore())) return false;
    if (!lock_back_surface()) return false;
    return back_surface->Unlock(nullptr) == DD_OK;
}

void release_display() {
    if (!direct_draw) return;
    // The objects made by direct_draw go first and direct_draw itself last; its null pointer then
    // turns a second call into a no-op.
    release(primary_surface);
    release(back_surface);
    release(display_palette);
    release(direct_draw);
}

int display_fatal(HWND window, const char* message) {
    // Released before the box opens, because MessageBoxA dispatches messages while it waits: a
    // present_screen call in that time finds null pointers and returns.
    release_display();
    MessageBoxA(nullptr, message, "Leaving", MB_OK | MB_ICONEXCLAMATION);
    OutputDebugStringA(message);
    DestroyWindow(window);
    // Zero converts to false, so init_display can return this call directly.
    return 0;
}

void update_screen() {
    if (!back_surface) {
        // A re-creation during the run failed at the back surface (the DirectDraw object
        // is still there): the next attempt comes with this frame. After release_display
        // nothing is made again.
        if (!direct_draw || !main_window) return;
        release_display();
        if (!init_display(main_window)) return;
    }
    if (!recover_if_lost(back_surface) || !back_surface) return;
    if (!lock_back_surface()) return;
    // Rows are lPitch bytes apart, which can be more than the pixels need: 200 pixels of 16 bits
    // take 400 bytes, but the pitch may be larger.
    convert_displayed_page(static_cast<uint8_t*>(surface_description.lpSurface),
                           static_cast<int32_t>(surface_description.lPitch));
    // The unlock has to come first, since a locked surface cannot be blitted from.
    if (back_surface->Unlock(nullptr) == DD_OK) present_screen();
}

void present_screen() {
    if (!main_window) return;
    RECT client;
    GetClientRect(main_window, &client);
    // The primary surface is the whole desktop, so the target must be in screen coordinates. A 320
    // x 288 client area whose corner is at (100, 150) gives the target (100, 150, 420, 438).
    POINT top_left = {client.left, client.top};
    POINT bottom_right = {client.right, client.bottom};
    ClientToScreen(main_window, &top_left);
    ClientToScreen(main_window, &bottom_right);
    RECT target = {top_left.x, top_left.y, bottom_right.x, bottom_right.y};

    if (!direct_draw || !primary_surface || !back_surface) return;
    if (!recover_if_lost(primary_surface) || !primary_surface) return;
    // Only the part in use is stretched: with a 160 x 144 geometry the rest of the 200 x 200
    // surface is ignored.
    RECT source = {0, 0, lcd_width, lcd_height};
    primary_surface->Blt(&target, back_surface, &source, DDBLT_WAIT, nullptr);
}

void realise_palette() {
    if (!display_palette || !primary_surface) return;
    primary_surface->SetPalette(display_palette);
    static const COLORREF shades[4] = {RGB(255, 255, 255), RGB(191, 191, 191), RGB(127, 127, 127), RGB(0, 0, 0)};
    // In this format a pixel is a palette index, hence the low byte only. A failed match
    // (FFFFFFFFh) ends up as index 255.
    for (int i = 0; i < 4; ++i)
        shade_colours[PIXEL_FORMAT_8][i] = match_colour(primary_surface, shades[i]) & 0xFF;
}

// Lets GDI do the conversion: it draws the colour into pixel (0, 0), then locks the surface and
// reads back the raw value stored there. With CLR_INVALID nothing is drawn and the pixel's present
// value is returned.
uint32_t match_colour(IDirectDrawSurface* surface, COLORREF colour) {
    uint32_t result = 0xFFFFFFFFu;
    if (!surface) return result;
    const bool borrow = colour != CLR_INVALID;
    COLORREF kept = CLR_INVALID;
    HDC dc;
    if (borrow && surface->GetDC(&dc) == DD_OK) {
        kept = GetPixel(dc, 0, 0);
        SetPixel(dc, 0, 0, colour);
        surface->ReleaseDC(dc);
    }

    DDSURFACEDESC description;
    std::memset(&description, 0, sizeof description);
    description.dwSize = sizeof description;
    HRESULT locked;
    // Locks without DDLOCK_WAIT, so the loop repeats while a blit is still busy; any other result,
    // success or failure, ends it.
    while ((locked = surface->Lock(nullptr, &description, 0, nullptr)) == WAS_STILL_DRAWING) {}
    if (locked == DD_OK) {
        uint32_t value;
        std::memcpy(&value, description.lpSurface, sizeof value);
        const DWORD bits = description.ddpfPixelFormat.dwRGBBitCount;
        // Four bytes were read whatever the depth, so neighbouring pixels are masked off: 16 bits
        // keep FFFFh. At 32 the mask is skipped, as shifting a 32-bit value by 32 is undefined.
        if (bits < 32) value &= (1u << bits) - 1;
        result = value;
        surface->Unlock(nullptr);
    }

    // The pixel is put back only after Unlock, because GetDC fails on a locked surface.
    if (borrow && surface->GetDC(&dc) == DD_OK) {
        SetPixel(dc, 0, 0, kept);
        surface->ReleaseDC(dc);
    }
    return result;
}

void size_window(HWND window, int scale) {
    RECT place;
    if (!window || !GetWindowRect(window, &place)) return;
    const LONG width = static_cast<LONG>(lcd_width) * scale;
    const LONG height = static_cast<LONG>(lcd_height) * scale;
    RECT frame = {0, 0, width, height};
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    const DWORD ex_style = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
    // Turns the client size into the outer size. frame.left and frame.top usually become negative,
    // so the width is a difference: a 320-pixel client with 4-pixel borders gives -4 to 324, which
    // is 328.
    AdjustWindowRectEx(&frame, style, GetMenu(window) != nullptr, ex_style);
    MoveWindow(window, place.left, place.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);

    // A menu bar wider than the window wraps onto more lines than AdjustWindowRectEx
    // counts; grow the window by what the client area lost so the picture keeps its size.
    RECT client;
    // Measured after the first move, when the menu has wrapped. If 288 lines were wanted and the
    // client has 268, the window grows by 20. A height of zero, before the geometry is known, is
    // left alone.
    if (GetClientRect(window, &client) && client.bottom != height && height > 0) {
        MoveWindow(window, place.left, place.top, frame.right - frame.left,
                   frame.bottom - frame.top + (height - client.bottom), TRUE);
    }
}
