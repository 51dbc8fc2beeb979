// The DirectDraw display on the real desktop of the virtual display: the pixel format
// choice, colour matching on the primary surface, the frame conversion into the back
// surface and its way onto the screen, and setting up and releasing the objects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/machine.h"
#include "core/registers.h"
#include "platform/win32/main_window.h"
#include "platform/win32/display.h"
#include "video/lcd.h"
#include "video/screen.h"

namespace {

std::vector<std::string> box_texts;
int record_box(const char* text, const char*, unsigned) {
    box_texts.push_back(text);
    return ANSWER_OK;
}

DDPIXELFORMAT pixel_format_of(DWORD flags, DWORD bits, DWORD green) {
    DDPIXELFORMAT format;
    std::memset(&format, 0, sizeof format);
    format.dwSize = sizeof format;
    format.dwFlags = flags;
    format.dwRGBBitCount = bits;
    format.dwGBitMask = green;
    return format;
}

// Every kind of desktop description, through the overload init_display uses.
TEST(DisplayPixelFormat, EachKindOfDesktopGetsItsConverter) {
    struct Case {
        DWORD flags, bits, green;
        uint8_t expected;
    };
    const Case cases[] = {
        {DDPF_PALETTEINDEXED8, 8, 0, PIXEL_FORMAT_8},
        {DDPF_PALETTEINDEXED8 | DDPF_RGB, 8, 0, PIXEL_FORMAT_8},  // not plain RGB: the palette flag decides
        {DDPF_RGB, 8, 0, PIXEL_FORMAT_8},
        {DDPF_RGB, 15, 0x03E0, PIXEL_FORMAT_555},
        {DDPF_RGB, 16, 0x03E0, PIXEL_FORMAT_555},
        {DDPF_RGB, 15, 0x07E0, PIXEL_FORMAT_565},
        {DDPF_RGB, 16, 0x07E0, PIXEL_FORMAT_565},
        {DDPF_RGB, 24, 0xFF00, PIXEL_FORMAT_24},
        {DDPF_RGB, 32, 0xFF00, PIXEL_FORMAT_32},
        {DDPF_RGB, 4, 0, PIXEL_FORMAT_NONE},
        {DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0xFF00, PIXEL_FORMAT_NONE},  // flags must be RGB alone
        {DDPF_FOURCC, 16, 0, PIXEL_FORMAT_NONE},
        {DDPF_PALETTEINDEXED4, 4, 0, PIXEL_FORMAT_NONE},
    };
    debug_mode = false;
    for (const Case& c : cases) {
        pixel_format = 0xEE;
        set_pixel_format(pixel_format_of(c.flags, c.bits, c.green));
        EXPECT_EQ(pixel_format, c.expected) << "flags " << c.flags << " bits " << c.bits << " green " << c.green;
    }
}

// The two 16-bit layouts draw light grey as their own value.
TEST(DisplayPixelFormat, SixteenBitDesktopsDrawTheirOwnGrey) {
    const uint8_t byte = 0x1B;  // white, light grey, dark grey, black from the top
    struct Case {
        DWORD green;
        uint16_t light_grey, dark_grey;
    };
    for (const Case& c : {Case{0x07E0, 0xBDF7, 0x7BEF}, Case{0x03E0, 0x5EF7, 0x3DEF}}) {
        set_pixel_format(pixel_format_of(DDPF_RGB, 16, c.green));
        uint16_t column[4] = {};
        converter_table[pixel_format](&byte, 1, 1, reinterpret_cast<uint8_t*>(column), 2);
        EXPECT_EQ(column[0], 0xFFFF);
        EXPECT_EQ(column[1], c.light_grey);
        EXPECT_EQ(column[2], c.dark_grey);
        EXPECT_EQ(column[3], 0x0000);
    }
}

TEST(DisplayPixelFormat, DebugModeShowsTheBitCountAndTheChoice) {
    box_texts.clear();
    message_box_hook = record_box;
    debug_mode = true;
    set_pixel_format(pixel_format_of(DDPF_RGB, 16, 0x07E0));
    debug_mode = false;
    message_box_hook = nullptr;
    ASSERT_EQ(box_texts.size(), 1u);
    EXPECT_EQ(box_texts[0], "BPP : 16 : 3");
}

// The display made on the shown main window of the virtual desktop.
class DisplayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        alloc_machine_memory();
        window = create_main_window(GetModuleHandleA(nullptr), SW_SHOWNORMAL);
        if (window) SetWindowPos(window, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    static void TearDownTestSuite() {
        release_display();
        if (IsWindow(window)) DestroyWindow(window);
        drain_messages();
        free_machine_memory();
    }
    void SetUp() override {
        ASSERT_NE(window, nullptr);
        main_window = window;
        lcd_width = 160;
        lcd_height = 160;
        reg_file[LCC] = 0;
        size_window(window, 1);
        drain_messages();
        ASSERT_TRUE(init_display(window));
    }
    void TearDown() override {
        release_display();
        drain_messages();
        lcd_width = 0;
        lcd_height = 0;
        window_scale = 1;
    }
    static void drain_messages() {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            if (message.message != WM_QUIT) DispatchMessageA(&message);
    }
    // The surface's pixels as 32-bit values, row after row (for the 32-bit desktop).
    static std::vector<uint32_t> read_surface(IDirectDrawSurface* surface, const RECT& area) {
        std::vector<uint32_t> pixels;
        DDSURFACEDESC description;
        std::memset(&description, 0, sizeof description);
        description.dwSize = sizeof description;
        if (surface->Lock(nullptr, &description, DDLOCK_WAIT, nullptr) != DD_OK) return pixels;
        const auto* base = static_cast<const uint8_t*>(description.lpSurface);
        for (LONG y = area.top; y < area.bottom; ++y)
            for (LONG x = area.left; x < area.right; ++x) {
                uint32_t value;
                std::memcpy(&value, base + y * description.lPitch + x * 4, 4);
                pixels.push_back(value & 0x00FFFFFF);
            }
        surface->Unlock(nullptr);
        return pixels;
    }
    static bool fill_back_surface(uint32_t colour) {
        DDBLTFX fill;
        std::memset(&fill, 0, sizeof fill);
        fill.dwSize = sizeof fill;
        fill.dwFillColor = colour;
        return back_surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fill) == DD_OK;
    }
    // A pattern with every shade in both pages, different in each page.
    static void draw_pages() {
        for (uint32_t i = 0; i < VIDEO_RAM_SIZE; ++i)
            VIDEO_RAM[i] = static_cast<uint8_t>(i < VIDEO_PAGE_SIZE ? (i * 7) ^ (i >> 5) : ~(i * 13));
    }
    static uint32_t expected_pixel(uint32_t page, unsigned x, unsigned y) {
        return shade_colours[PIXEL_FORMAT_32][page_shade(VIDEO_RAM + page, lcd_height, x, y)];
    }
    static HWND window;
};
HWND DisplayTest::window;

TEST_F(DisplayTest, SetUpMakesEveryObjectOnTheDesktopOfTheVirtualDisplay) {
    if (pixel_format != PIXEL_FORMAT_32) GTEST_SKIP() << "the desktop is not 32-bit RGB";
    EXPECT_NE(direct_draw, nullptr);
    EXPECT_NE(primary_surface, nullptr);
    ASSERT_NE(back_surface, nullptr);
    EXPECT_EQ(display_palette, nullptr);  // a 24-bit screen: the primary is 32-bit RGB
    EXPECT_EQ(pixel_format, PIXEL_FORMAT_32);
    DDSURFACEDESC description;
    std::memset(&description, 0, sizeof description);
    description.dwSize = sizeof description;
    ASSERT_EQ(back_surface->GetSurfaceDesc(&description), DD_OK);
    EXPECT_EQ(description.dwWidth, 200u);
    EXPECT_EQ(description.dwHeight, 200u);
    EXPECT_TRUE(description.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(primary_surface->GetClipper(&clipper), DD_OK);
    HWND clipped = nullptr;
    clipper->GetHWnd(&clipped);
    clipper->Release();
    EXPECT_EQ(clipped, window);
}

TEST_F(DisplayTest, ReleaseTwiceThenSetUpAgain) {
    release_display();
    release_display();
    EXPECT_EQ(direct_draw, nullptr);
    EXPECT_EQ(primary_surface, nullptr);
    EXPECT_EQ(back_surface, nullptr);
    update_screen();  // nothing to draw on, nothing made again
    present_screen();
    EXPECT_EQ(direct_draw, nullptr);
    ASSERT_TRUE(init_display(window));
    EXPECT_NE(back_surface, nullptr);
    release_display();
    ASSERT_TRUE(init_display(window));
    EXPECT_NE(primary_surface, nullptr);
}

// The colour comes back as the pixel value the 32-bit desktop uses, and the desktop's
// top-left pixel, borrowed for it, is put back.
TEST_F(DisplayTest, MatchColourGivesThePixelValueAndPutsTheDesktopPixelBack) {
    if (pixel_format != PIXEL_FORMAT_32) GTEST_SKIP() << "the desktop is not 32-bit RGB";
    HDC dc;
    const COLORREF desktop = RGB(0x21, 0x43, 0x65);
    ASSERT_EQ(primary_surface->GetDC(&dc), DD_OK);
    SetPixel(dc, 0, 0, desktop);
    primary_surface->ReleaseDC(dc);

    struct Case {
        COLORREF colour;
        uint32_t pixel;
    };
    const Case cases[] = {
        {RGB(255, 255, 255), 0xFFFFFF}, {RGB(191, 191, 191), 0xBFBFBF}, {RGB(127, 127, 127), 0x7F7F7F},
        {RGB(0, 0, 0), 0x000000},       {RGB(0x12, 0x34, 0x56), 0x123456},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(match_colour(primary_surface, c.colour) & 0x00FFFFFF, c.pixel) << std::hex << c.colour;
        ASSERT_EQ(primary_surface->GetDC(&dc), DD_OK);
        const COLORREF after = GetPixel(dc, 0, 0);
        primary_surface->ReleaseDC(dc);
        EXPECT_EQ(after, desktop) << std::hex << c.colour;
    }
    // No colour to look for: the pixel as it stands, nothing borrowed.
    EXPECT_EQ(match_colour(primary_surface, CLR_INVALID) & 0x00FFFFFF, 0x214365u);
    EXPECT_EQ(match_colour(nullptr, RGB(1, 2, 3)), 0xFFFFFFFFu);
}

// No palette on this desktop: the palette handler changes nothing.
TEST_F(DisplayTest, PaletteHandlerWithoutAPaletteChangesNothing) {
    reset_shade_colours();
    realise_palette();
    EXPECT_EQ(shade_colours[PIXEL_FORMAT_8][0], 4u);
    EXPECT_EQ(shade_colours[PIXEL_FORMAT_8][3], 1u);
}

// The source pixel that DirectDraw's stretch under wine takes for destination pixel d at
// an integer scale: a 16.16 step truncated to 1/scale, so at scale 3 each block edge
// moves one pixel to the right (Windows itself gives d / scale).
LONG stretched_source(LONG d, int scale) { return (d * (0x10000 / scale)) >> 16; }

// A frame converts the page LCC selects into the top-left of the back surface, leaves
// the rest of it alone, and puts the picture into the client area at the window's scale.
TEST_F(DisplayTest, AFrameDrawsTheDisplayedPageIntoTheBackSurfaceAndTheClientArea) {
    if (pixel_format != PIXEL_FORMAT_32) GTEST_SKIP() << "the desktop is not 32-bit RGB";
    draw_pages();
    struct Case {
        uint8_t width, height, lcc;
        int scale;
    };
    for (const Case& c : {Case{160, 160, 0x00, 1}, Case{100, 200, 0x40, 2}, Case{200, 160, 0x40, 3},
                          Case{200, 200, 0x00, 4}}) {
        SCOPED_TRACE(testing::Message() << int(c.width) << "x" << int(c.height) << " LCC " << int(c.lcc)
                                        << " scale " << c.scale);
        lcd_width = c.width;
        lcd_height = c.height;
        reg_file[LCC] = c.lcc;
        size_window(window, c.scale);
        drain_messages();
        ASSERT_TRUE(fill_back_surface(0x00123456));

        update_screen();

        const uint32_t page = c.lcc ? VIDEO_PAGE_SIZE : 0;
        const std::vector<uint32_t> back = read_surface(back_surface, RECT{0, 0, 200, 200});
        ASSERT_EQ(back.size(), 200u * 200u);
        int wrong = 0, overwritten = 0;
        for (unsigned y = 0; y < 200; ++y)
            for (unsigned x = 0; x < 200; ++x) {
                const uint32_t value = back[y * 200 + x];
                if (x < c.width && y < c.height) {
                    if (value != expected_pixel(page, x, y)) ++wrong;
                } else if (value != 0x123456) {
                    ++overwritten;
                }
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(overwritten, 0);

        // The client area on the screen holds the picture enlarged scale times.
        RECT client;
        GetClientRect(window, &client);
        ASSERT_EQ(client.right, c.width * c.scale);
        ASSERT_EQ(client.bottom, c.height * c.scale);
        POINT corner = {0, 0};
        ClientToScreen(window, &corner);
        const RECT on_screen = {corner.x, corner.y, corner.x + client.right, corner.y + client.bottom};
        const std::vector<uint32_t> shown = read_surface(primary_surface, on_screen);
        ASSERT_EQ(shown.size(), size_t(client.right) * client.bottom);
        wrong = 0;
        for (LONG y = 0; y < client.bottom; ++y)
            for (LONG x = 0; x < client.right; ++x)
                if (shown[y * client.right + x] !=
                    expected_pixel(page, stretched_source(x, c.scale), stretched_source(y, c.scale)))
                    ++wrong;
        EXPECT_EQ(wrong, 0);
    }
}

// Another program taking the screen for itself (a second DirectDraw object in exclusive
// full-screen mode) takes the surfaces' memory away; the next frame after it lets go
// restores them (or makes everything again) and draws. Skipped where that loses nothing.
TEST_F(DisplayTest, ALostSurfaceIsRecoveredByTheNextFrame) {
    if (pixel_format != PIXEL_FORMAT_32) GTEST_SKIP() << "the desktop is not 32-bit RGB";
    HWND other_window = CreateWindowA("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 64, 64, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(other_window, nullptr);
    IDirectDraw* other = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &other, nullptr), DD_OK);
    bool lost = false;
    if (other->SetCooperativeLevel(other_window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) == DD_OK) {
        other->SetDisplayMode(640, 480, 32);
        lost = primary_surface->IsLost() == DDERR_SURFACELOST || back_surface->IsLost() == DDERR_SURFACELOST;
        other->RestoreDisplayMode();
        other->SetCooperativeLevel(other_window, DDSCL_NORMAL);
    }
    other->Release();
    DestroyWindow(other_window);
    drain_messages();
    if (!lost) GTEST_SKIP() << "nothing is lost here";
    draw_pages();
    update_screen();
    ASSERT_NE(back_surface, nullptr);
    EXPECT_NE(back_surface->IsLost(), DDERR_SURFACELOST);
    EXPECT_NE(primary_surface->IsLost(), DDERR_SURFACELOST);
    const std::vector<uint32_t> back = read_surface(back_surface, RECT{0, 0, 160, 160});
    ASSERT_EQ(back.size(), 160u * 160u);
    int wrong = 0;
    for (unsigned y = 0; y < 160; ++y)
        for (unsigned x = 0; x < 160; ++x) wrong += back[y * 160 + x] != expected_pixel(0, x, y);
    EXPECT_EQ(wrong, 0);
}

// A zero-width geometry converts nothing and blits nothing.
TEST_F(DisplayTest, ZeroWidthDrawsNothing) {
    if (pixel_format != PIXEL_FORMAT_32) GTEST_SKIP() << "the desktop is not 32-bit RGB";
    draw_pages();
    lcd_width = 0;
    ASSERT_TRUE(fill_back_surface(0x00123456));
    update_screen();
    const std::vector<uint32_t> back = read_surface(back_surface, RECT{0, 0, 200, 200});
    ASSERT_EQ(back.size(), 200u * 200u);
    for (uint32_t value : back) ASSERT_EQ(value, 0x123456u);
}

}  // namespace

namespace {

// On a palettised desktop (the wine tests run this once more on an 8-bit virtual display;
// skipped elsewhere): the palette of the four shades, and the palette handler that finds
// the entries the desktop really shows them with.
class DisplayPaletteTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        if (!display_palette) GTEST_SKIP() << "the desktop is not palettised";
    }
    // The colour GDI sees on the screen at client pixel (x, y).
    static COLORREF on_screen(int x, int y) {
        POINT p = {x, y};
        ClientToScreen(window, &p);
        HDC dc = GetDC(nullptr);
        const COLORREF colour = GetPixel(dc, p.x, p.y);
        ReleaseDC(nullptr, dc);
        return colour;
    }
};

bool grey_near(COLORREF colour, int level) {
    return GetRValue(colour) == GetGValue(colour) && GetGValue(colour) == GetBValue(colour) &&
           std::abs(GetRValue(colour) - level) <= 1;
}

TEST_F(DisplayPaletteTest, SetUpMakesTheShadePaletteAndStartsWithItsIndices) {
    EXPECT_EQ(pixel_format, PIXEL_FORMAT_8);
    const BYTE levels[5] = {0, 0, 128, 192, 255};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(palette_entries[i].peRed, levels[i]) << i;
        EXPECT_EQ(palette_entries[i].peGreen, levels[i]) << i;
        EXPECT_EQ(palette_entries[i].peBlue, levels[i]) << i;
    }
    EXPECT_EQ(shade_colours[PIXEL_FORMAT_8][0], 4u);
    EXPECT_EQ(shade_colours[PIXEL_FORMAT_8][3], 1u);
}

TEST_F(DisplayPaletteTest, PaletteHandlerMakesEveryShadeShowInItsColour) {
    HDC dc;
    ASSERT_EQ(primary_surface->GetDC(&dc), DD_OK);
    const COLORREF desktop = GetPixel(dc, 0, 0);
    primary_surface->ReleaseDC(dc);

    // Entries that show nothing of the kind (the static black and white of the system
    // palette's ends): the handler must find the right ones again.
    for (uint32_t& entry : shade_colours[PIXEL_FORMAT_8]) entry = 0;
    realise_palette();
    for (int shade = 0; shade < 4; ++shade) EXPECT_LT(shade_colours[PIXEL_FORMAT_8][shade], 256u);
    EXPECT_NE(shade_colours[PIXEL_FORMAT_8][0], shade_colours[PIXEL_FORMAT_8][3]);

    ASSERT_EQ(primary_surface->GetDC(&dc), DD_OK);
    EXPECT_EQ(GetPixel(dc, 0, 0), desktop);  // borrowed and put back
    primary_surface->ReleaseDC(dc);
    // Column 0 of page 0 shows the four shades from the top, four rows each.
    std::memset(VIDEO_RAM, 0, VIDEO_RAM_SIZE);
    VIDEO_RAM[0] = 0x00;
    VIDEO_RAM[1] = 0x55;
    VIDEO_RAM[2] = 0xAA;
    VIDEO_RAM[3] = 0xFF;
    update_screen();
    drain_messages();
    const int levels[4] = {255, 191, 127, 0};
    for (int shade = 0; shade < 4; ++shade) {
        const COLORREF colour = on_screen(0, 4 * shade + 1);
        EXPECT_TRUE(grey_near(colour, levels[shade]) || (shade == 1 && grey_near(colour, 192)) ||
                    (shade == 2 && grey_near(colour, 128)))
            << "shade " << shade << ": " << std::hex << colour;
    }
}

}  // namespace
