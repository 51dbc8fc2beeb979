// Stub until the PCX writer is written.
#include "video/pcx.h"
bool movie_running;
uint32_t movie_counter, snapshot_counter;
bool write_pcx(const char*, unsigned, unsigned, unsigned) { return false; }
void write_movie_frame() {}
