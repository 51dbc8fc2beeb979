// Movies (.zxm): the inputs of a run and a hash of the whole machine at every frame, with
// where the run starts (the start-up after the command line, or an embedded whole-machine
// snapshot) and a hash of the program images. Replaying one drives the machine with its
// inputs in place of the host's; verifying compares every frame.
//
// The file, little-endian:
//   0   8  "ZXMOVIE" 1Ah        20  8  the steps where it starts
//   8   2  version (1)          28  8  the frame where it starts
//  10   2  flags: 1 embedded    36  8  the steps where it ends
//  12   8  program images' hash 44 28  the machine's hashes at the start (7 x 4)
//  72   4  snapshot bytes S, then S bytes of snapshot
//       4  inputs N, then N records of 50 bytes
//       4  frames F, then F x 28 bytes of machine hashes (one per frame end)
//       8  checksum: XXH3-64 of every byte before it
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/input_log.h"
#include "core/snapshot.h"

constexpr uint16_t MOVIE_VERSION = 1;

// Begins recording at the machine's position; embed: the movie starts from a snapshot of
// the machine as it is (otherwise from the start-up it is at).
void movie_record_start(const char* path, bool embed);
// Writes the movie; false (with a reason) when it cannot be written.
bool movie_record_stop(std::string* error);
bool movie_recording();

struct MovieMismatch {
    bool found = false;
    uint64_t frame = 0;      // frames from the movie's start, from 1
    uint32_t parts = 0;      // bit p: snapshot part p differs
};

// Reads a movie and makes the machine replay it (verify: compare every frame, stopping at
// the first that differs). False with a reason for a movie that cannot be replayed on this
// machine; the machine is then as it was.
bool movie_play(const char* path, bool verify, std::string* error);
bool movie_playing();
// Frames of the movie being played, and how many have been replayed.
uint64_t movie_frames();
uint64_t movie_frames_played();
const MovieMismatch& movie_mismatch();
// "registers, internal RAM" for the parts of a mismatch.
std::string movie_parts_text(uint32_t parts);
void movie_stop_playing();

// The movie's reader on bytes (also the fuzz target's): false with a reason.
struct MovieData {
    uint16_t flags = 0;
    uint64_t images_hash = 0, start_steps = 0, start_frame = 0, end_steps = 0;
    MachineHashes start_hashes{};
    std::vector<uint8_t> snapshot;
    std::vector<InputRecord> inputs;
    std::vector<MachineHashes> frames;
};
bool parse_movie(const uint8_t* data, std::size_t size, MovieData* movie, std::string* error);
std::vector<uint8_t> movie_bytes(const MovieData& movie);
// XXH3-64 of the ROM space: the program images a run has.
uint64_t program_images_hash();

// The loop's frame positions and the history's changes reach the movie through these.
void movie_frame_position();
void movie_machine_changed();
