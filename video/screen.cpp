// Stub until the frame conversion is written.
#include "video/screen.h"
uint8_t window_scale = 1;
