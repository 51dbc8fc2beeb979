// LCD geometry and the page layout of VIDEO_RAM: pages of 8 KB stored column by
// column, lcd_height / 4 bytes a column, four 2-bit pixels a byte, top pixel in bits 7-6.
#pragma once
#include <cstdint>

extern uint8_t lcd_width;   // 100, 160, 200 or 0
extern uint8_t lcd_height;  // 160 or 200

class StateArchive;
void lcd_state(StateArchive& a);

// Write handlers called by write_reg after it stored the new value v (old value o).
void lcd_write_lch(uint8_t v, uint8_t o);
void lcd_write_lcv(uint8_t v, uint8_t o);
// Offset in VIDEO_RAM of the page LCC bit 6 selects.
uint32_t displayed_page_offset();

constexpr uint32_t VIDEO_PAGE_SIZE = 8192;

// Shade 0 (white) .. 3 (black) of pixel (x, y) of a page laid out for `height` rows.
inline unsigned page_shade(const uint8_t* page, unsigned height, unsigned x, unsigned y) {
    return (page[x * (height / 4) + y / 4] >> (6 - 2 * (y & 3))) & 3u;
}

// The displayed page as lcd_width x lcd_height / 4 readable bytes. When the picture runs
// past the end of VIDEO_RAM (200 x 200 shown from page 1) the part beyond is read as
// shade 0 from a padded copy, so no reader ever leaves VIDEO_RAM.
const uint8_t* displayed_page_bytes();
// Shade of pixel (x, y) of the displayed page; 0 outside the picture.
unsigned displayed_shade(unsigned x, unsigned y);
