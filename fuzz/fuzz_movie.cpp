// libFuzzer target: the movie reader on movies of any content. A mode byte comes first:
// bit 0 gives the rest a checksum that matches it (so that the reader goes past that
// check and into the fields), bit 1 replays what it accepts on the machine for a few
// frames (an embedded snapshot included). ASan reports any access outside the input or
// the regions; the checks below catch a reader that accepts without a movie or refuses
// without a reason, and a replay that leaves the page tables unsound.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/history.h"
#include "core/movie.h"
#include "core/snapshot.h"
#include "fuzz_machine.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz_start_machine();
    std::vector<uint8_t> movie(data + 1, data + size);
    if ((data[0] & 1) && movie.size() >= 8) {
        const uint64_t sum = hash_bytes(movie.data(), movie.size() - 8);
        for (int i = 0; i < 8; ++i) movie[movie.size() - 8 + i] = static_cast<uint8_t>(sum >> (8 * i));
    }
    MovieData m;
    std::string error;
    const bool parsed = parse_movie(movie.data(), movie.size(), &m, &error);
    if (parsed != error.empty()) std::abort();
    if (parsed && m.end_steps < m.start_steps) std::abort();
    if (parsed && (data[0] & 2)) {
        static const std::string path = fuzz_path("fuzz.zxm");
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return 0;
        std::fwrite(movie.data(), 1, movie.size(), f);
        std::fclose(f);
        fuzz_machine_reset();
        // The reader's own checks pass only for a movie of this machine's images.
        std::string why;
        if (movie_play(path.c_str(), true, &why)) fuzz_run_loop(600, 200000);
        movie_stop_playing();
        history_stop();
        if (!page_tables_sound()) std::abort();
    }
    fuzz_end_input();
    return 0;
}
