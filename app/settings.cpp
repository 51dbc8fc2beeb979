/*
 * Defines the shared settings; at start every window place is closed and empty.
 */
#include "app/settings.h"

WindowPlace window_places[WINDOW_COUNT];
uint8_t pcx_grab_mode = 0;
