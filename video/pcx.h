// PCX snapshots and movie frames of the displayed page: version 5, 8 bits a pixel,
// run-length encoded, 256-entry palette, enlarged 1 to 4 times.
#pragma once
#include <cstdint>

extern bool movie_running;
extern uint32_t movie_counter;
extern uint32_t snapshot_counter;

// A width x height picture can be written: a real geometry that fits in one page
// (not 200 x 200, not zero columns). The no-argument form tests the current geometry.
bool geometry_valid(unsigned width, unsigned height);
bool geometry_valid();

class StagedFile;

// Writes the displayed page as a PCX file; false for a scale outside 1-4, an invalid
// geometry (no file is created then) or a file that cannot be written whole (an old
// file of that name then stays as it was).
bool write_pcx(const char* name, unsigned scale, unsigned width, unsigned height);
// The same picture written into a staged file that the caller puts in place
// (core/file_io.h), with other outputs.
bool stage_pcx(const char* name, unsigned scale, unsigned width, unsigned height, StagedFile& file);
// The movie frame of one frame end: "M%07d.PCX" from movie_counter, which then goes up.
void write_movie_frame();
// The F12 snapshot: "S%07d.PCX" from snapshot_counter, which then goes up.
void write_snapshot();

// Output line y of a width x height picture at this scale, as palette indices
// (4 - shade) into PCX_BUF. The line is width x scale bytes long; a scale outside 1-4
// or an invalid geometry writes nothing.
void pcx_line(unsigned y, unsigned scale, unsigned width, unsigned height);
// Run-length encodes length bytes of line into out (room for 2 x length bytes):
// runs of at most 63, never across lines. Returns the encoded size.
unsigned pcx_encode_line(const uint8_t* line, unsigned length, uint8_t* out);
