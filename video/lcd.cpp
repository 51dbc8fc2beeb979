// The LCD controller: geometry from LCH / LCV and the page LCC selects.
#include "video/lcd.h"

#include <cstring>

#include "core/host.h"
#include "core/machine.h"
#include "core/registers.h"
#include "core/snapshot.h"

uint8_t lcd_width, lcd_height;

void lcd_state(StateArchive& a) {
    a.field(lcd_width);
    a.field(lcd_height);
}

void lcd_write_lch(uint8_t v, uint8_t o) {
    lcd_height = (v & 0x20) ? 200 : 160;
    if ((v ^ o) & 0x20) host_size_main_window();
}

void lcd_write_lcv(uint8_t v, uint8_t o) {
    static const uint8_t widths[4] = {100, 160, 200, 0};
    lcd_width = widths[(v >> 4) & 3];
    if ((v ^ o) & 0x30) host_size_main_window();
}

uint32_t displayed_page_offset() {
    return (reg_file[LCC] & 0x40) ? VIDEO_PAGE_SIZE : 0;
}

const uint8_t* displayed_page_bytes() {
    // Any 8-bit geometry needs at most 255 x 63 bytes, less than VIDEO_RAM holds.
    static uint8_t padded[VIDEO_RAM_SIZE];
    const uint32_t offset = displayed_page_offset();
    const uint32_t bytes = static_cast<uint32_t>(lcd_width) * (lcd_height / 4);
    if (offset + bytes <= VIDEO_RAM_SIZE) return VIDEO_RAM + offset;
    // 200 x 200 from page 1: the bytes inside VIDEO_RAM, then white up to the picture's
    // end (the rest of the buffer is never read).
    const uint32_t inside = static_cast<uint32_t>(VIDEO_RAM_SIZE) - offset;
    std::memcpy(padded, VIDEO_RAM + offset, inside);
    std::memset(padded + inside, 0, bytes - inside);
    return padded;
}

unsigned displayed_shade(unsigned x, unsigned y) {
    if (x >= lcd_width || y >= lcd_height) return 0;
    const uint32_t at = displayed_page_offset() + x * (lcd_height / 4u) + y / 4;
    if (at >= VIDEO_RAM_SIZE) return 0;
    return (VIDEO_RAM[at] >> (6 - 2 * (y & 3))) & 3u;
}
