// What the file-reader fuzz targets share: the machine allocated once with the readers'
// messages on standard output silenced, and a private directory for the input files.
// The directory is made in memory (/dev/shm) where there is one: every input is written
// to a file and read back, and on a disk file system the creation and truncation of
// that file cost more than the reader itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "core/machine.h"
#include "fake_host.h"

inline void fuzz_start_machine() {
    static const bool ready = [] {
        std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
        (void)quiet;
        alloc_machine_memory();
        return true;
    }();
    (void)ready;
}

// A directory of this process's own, removed when the fuzzer exits. The name lives in
// a plain array: the exit handler runs after static strings are destroyed.
inline const char* fuzz_dir() {
    static char dir[256];
    if (!dir[0]) {
        // /dev/shm may be missing or not writable: then the usual temporary directory.
        // ZENTRIX_FUZZ_TMP names another place (scripts/fuzz.sh gives each run its own,
        // which it removes even when the run ended in a crash, with no exit handler).
        std::string pattern;
        const char* chosen = std::getenv("ZENTRIX_FUZZ_TMP");
        for (const auto& base : {std::filesystem::path(chosen ? chosen : "/dev/shm"),
                                 std::filesystem::temp_directory_path()}) {
            pattern = (base / "zentrix-fuzz-XXXXXX").string();
            if (pattern.size() < sizeof dir && mkdtemp(pattern.data())) break;
            pattern.clear();
        }
        if (pattern.empty()) std::abort();
        pattern.copy(dir, pattern.size());
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        });
    }
    return dir;
}

inline std::string fuzz_path(const char* name) { return std::string(fuzz_dir()) + "/" + name; }

// Writes a file of the given parts: head, data, then `zeros` zero bytes; false when it
// cannot be written whole.
inline bool fuzz_write(const std::string& path, const uint8_t* data, std::size_t size,
                       const void* head = nullptr, std::size_t head_size = 0, std::size_t zeros = 0) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = !head || std::fwrite(head, 1, head_size, f) == head_size;
    ok = std::fwrite(data, 1, size, f) == size && ok;
    static const uint8_t zero_block[4096] = {};
    for (std::size_t left = zeros; left > 0;) {
        const std::size_t n = left < sizeof zero_block ? left : sizeof zero_block;
        ok = std::fwrite(zero_block, 1, n, f) == n && ok;
        left -= n;
    }
    return std::fclose(f) == 0 && ok;
}

// Ends an input: the fake host's records of calls and boxes are dropped, so that an
// input leaves no allocation behind (libFuzzer runs a leak scan of the whole heap, 2 MB
// of ROM included, after any input whose allocations and frees do not balance). The
// vectors keep their room, so that the next input allocates nothing for them.
inline void fuzz_end_input() {
    fake.calls.clear();
    fake.boxes.clear();
}
