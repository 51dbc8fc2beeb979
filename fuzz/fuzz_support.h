// What the file-reader fuzz targets share: the machine allocated once with the readers'
// messages on standard output silenced, and a private directory for the input files.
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
        std::string pattern = (std::filesystem::temp_directory_path() / "zentrix-fuzz-XXXXXX").string();
        if (pattern.size() >= sizeof dir || !mkdtemp(pattern.data())) std::abort();
        pattern.copy(dir, pattern.size());
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        });
    }
    return dir;
}

inline std::string fuzz_path(const char* name) { return std::string(fuzz_dir()) + "/" + name; }

// Writes a file of the given parts; false when it cannot be written whole.
inline bool fuzz_write(const std::string& path, const uint8_t* data, std::size_t size,
                       const void* head = nullptr, std::size_t head_size = 0) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = !head || std::fwrite(head, 1, head_size, f) == head_size;
    ok = std::fwrite(data, 1, size, f) == size && ok;
    return std::fclose(f) == 0 && ok;
}
