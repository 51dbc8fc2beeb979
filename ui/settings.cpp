/*
 * Gives the shared window, memory and disassembly-view settings their storage and starting values.
 */
#include "ui/settings.h"

WindowPlace window_places[WINDOW_COUNT];
uint8_t pcx_grab_mode = 0;
uint8_t mem_type = 0;
bool view_pc = true;
uint16_t view_address = 0x1020;
bool use_symbols = true;
