// PCX snapshots and movie frames of the displayed page.
#pragma once
#include <cstdint>

extern bool movie_running;
extern uint32_t movie_counter;
extern uint32_t snapshot_counter;

bool write_pcx(const char* name, unsigned scale, unsigned width, unsigned height);
// The movie frame of one frame end: "M%07d.PCX" from movie_counter, which then goes up.
void write_movie_frame();
