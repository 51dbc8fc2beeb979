// Stub until the LCD geometry is written.
#include "video/lcd.h"
uint8_t lcd_width, lcd_height;
void lcd_write_lch(uint8_t, uint8_t) {}
void lcd_write_lcv(uint8_t, uint8_t) {}
uint32_t displayed_page_offset() { return 0; }
