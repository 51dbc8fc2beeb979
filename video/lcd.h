// LCD geometry and the page layout of VIDEO_RAM: pages of 8 KB stored column by
// column, lcd_height / 4 bytes a column, four 2-bit pixels a byte, top pixel in bits 7-6.
#pragma once
#include <cstdint>

extern uint8_t lcd_width;   // 100, 160, 200 or 0
extern uint8_t lcd_height;  // 160 or 200

// Write handlers called by write_reg after it stored the new value v (old value o).
void lcd_write_lch(uint8_t v, uint8_t o);
void lcd_write_lcv(uint8_t v, uint8_t o);
// Offset in VIDEO_RAM of the page LCC bit 6 selects.
uint32_t displayed_page_offset();
