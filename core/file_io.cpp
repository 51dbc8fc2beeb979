// Whole-file writing through a temporary file and a replacing rename, and reading of
// regular files within a size limit. The system calls are core/file_system.h.
#include "core/file_io.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <utility>

#include "core/file_system.h"

namespace {

thread_local std::string last_error;

#ifdef _WIN32
constexpr const char* SEPARATORS = "/\\";
#else
constexpr const char* SEPARATORS = "/";
#endif
// A longer last name part gets a temporary of a short name of its own, so that the
// suffix cannot take the name past what the file system allows (255 bytes).
constexpr std::size_t LONG_NAME = 200;
constexpr int CREATE_TRIES = 64;

// Names that differ between calls, threads, processes and runs; the exclusive creation
// makes them unique.
uint64_t next_random() {
    thread_local uint64_t state = [] {
        std::random_device device;
        uint64_t seed = (static_cast<uint64_t>(device()) << 32) ^ device();
        seed ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        return seed ^ (static_cast<uint64_t>(os_process_id()) << 40);
    }();
    state += 0x9E3779B97F4A7C15ull;  // splitmix64
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::string temporary_name(const std::string& target) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(next_random()));
    const std::size_t cut = target.find_last_of(SEPARATORS);
    const std::size_t base = cut == std::string::npos ? 0 : cut + 1;
    if (target.size() - base > LONG_NAME) return target.substr(0, base) + "zentrix-" + suffix + ".tmp";
    return target + "." + suffix + ".tmp";
}

std::string too_large(uint64_t limit) { return "larger than " + std::to_string(limit) + " bytes"; }

}  // namespace

const char* file_error() { return last_error.c_str(); }

// ---- Reading ----

std::FILE* open_input_file(const char* name, bool text, uint64_t* size) {
    uint64_t length = 0;
    std::string why;
    std::FILE* f = name && *name ? os_open_regular(name, text, &length, &why) : nullptr;
    if (!f) last_error = name && *name ? why : std::strerror(ENOENT);
    if (size) *size = length;
    return f;
}

ReadResult check_input_file(const char* name, uint64_t limit) {
    uint64_t size = 0;
    std::FILE* f = open_input_file(name, false, &size);
    if (!f) return ReadResult::UNREADABLE;
    std::fclose(f);
    if (size > limit) {
        last_error = too_large(limit);
        return ReadResult::TOO_LARGE;
    }
    return ReadResult::OK;
}

ReadResult read_input_file(const char* name, uint64_t limit, std::string& contents) {
    contents.clear();
    uint64_t size = 0;
    std::FILE* f = open_input_file(name, false, &size);
    if (!f) return ReadResult::UNREADABLE;
    if (size > limit) {  // a sparse file of gigabytes is refused before it is read
        std::fclose(f);
        last_error = too_large(limit);
        return ReadResult::TOO_LARGE;
    }
    // The length is only a hint (a file may grow, /proc shows 0): the reading itself
    // stops one byte past the limit.
    char buffer[65536];
    bool failed = false;
    for (;;) {
        const uint64_t room = limit - contents.size();
        const std::size_t want = room < sizeof buffer ? static_cast<std::size_t>(room) + 1 : sizeof buffer;
        const std::size_t n = std::fread(buffer, 1, want, f);
        contents.append(buffer, n);
        if (contents.size() > limit) break;
        if (n < want) {
            failed = std::ferror(f) != 0;
            break;
        }
    }
    std::fclose(f);
    if (contents.size() > limit) {
        contents.clear();
        last_error = too_large(limit);
        return ReadResult::TOO_LARGE;
    }
    if (failed) {
        contents.clear();
        last_error = "read error";
        return ReadResult::UNREADABLE;
    }
    return ReadResult::OK;
}

// ---- Writing ----

StagedFile::~StagedFile() { abandon(); }

StagedFile::StagedFile(StagedFile&& other) noexcept { *this = std::move(other); }

StagedFile& StagedFile::operator=(StagedFile&& other) noexcept {
    if (this != &other) {
        abandon();
        target_ = std::move(other.target_);
        temporary_ = std::move(other.temporary_);
        file_ = other.file_;
        finished_ = other.finished_;
        failed_ = other.failed_;
        other.file_ = nullptr;
        other.temporary_.clear();
        other.finished_ = false;
        other.failed_ = false;
    }
    return *this;
}

void StagedFile::fail(const std::string& why) {
    last_error = why;
    abandon();
    failed_ = true;
}

bool StagedFile::open(const char* name, bool text) {
    abandon();
    failed_ = false;
    if (!name || !*name) {
        last_error = std::strerror(ENOENT);
        return false;
    }
    target_ = os_replace_target(name);
    switch (os_file_kind(target_.c_str())) {
        case FileKind::DIRECTORY:
            last_error = std::strerror(EISDIR);
            return false;
        case FileKind::OTHER:
            // A device or a FIFO takes the bytes as they come; there is nothing to replace.
            file_ = std::fopen(target_.c_str(), text ? "w" : "wb");
            if (!file_) last_error = std::strerror(errno);
            return file_ != nullptr;
        case FileKind::REGULAR:
            if (!os_may_write(target_.c_str(), &last_error)) return false;
            break;
        case FileKind::MISSING:
            break;
    }
    std::string why;
    for (int attempt = 0; attempt < CREATE_TRIES; ++attempt) {
        std::string candidate = temporary_name(target_);
        bool exists = false;
        file_ = os_create_new(candidate.c_str(), text, target_.c_str(), &exists, &why);
        if (file_) {
            temporary_ = std::move(candidate);
            return true;
        }
        if (!exists) break;
    }
    last_error = why;
    return false;
}

bool StagedFile::write(const void* data, std::size_t size) {
    if (!file_) return false;
    if (size && std::fwrite(data, 1, size, file_) != size) {
        fail(std::strerror(errno));
        return false;
    }
    return true;
}

bool StagedFile::seek(long offset) {
    if (!file_) return false;
    // The buffered part goes out first: on a full disk this is where the write fails.
    if (std::fseek(file_, offset, SEEK_SET) != 0) {
        fail(std::strerror(errno));
        return false;
    }
    return true;
}

bool StagedFile::finish() {
    if (finished_) return true;
    if (!file_) return false;
    // A full disk shows at the latest when the buffered rest goes out or at the close.
    const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
    const std::string why = written ? std::string() : std::strerror(errno);
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!written || !closed) {
        fail(written ? std::strerror(errno) : why);
        return false;
    }
    finished_ = true;
    return true;
}

bool StagedFile::commit() {
    if (!finished_ && !finish()) return false;
    if (!temporary_.empty()) {
        std::string why;
        if (!os_replace(temporary_.c_str(), target_.c_str(), &why)) {
            fail(why);
            return false;
        }
        temporary_.clear();
    }
    finished_ = false;
    return true;
}

void StagedFile::abandon() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    finished_ = false;
    if (!temporary_.empty()) std::remove(temporary_.c_str());
    temporary_.clear();
}

bool commit_together(const std::vector<StagedFile*>& files, std::string* failed) {
    std::vector<StagedFile*> open;
    const StagedFile* lost = nullptr;  // the first that failed; its reason is the one kept
    std::string why;
    for (StagedFile* f : files) {
        if (f->pending()) open.push_back(f);
        if (f->failed() && !lost) lost = f;
    }
    for (StagedFile* f : open) {
        if (lost) break;
        if (!f->finish()) {
            lost = f;
            why = last_error;
        }
    }
    if (lost) {
        if (failed) *failed = lost->name();
        for (StagedFile* f : open) f->abandon();
        if (!why.empty()) last_error = why;
        return false;
    }
    bool ok = true;
    for (StagedFile* f : open) {
        const std::string name = f->name();
        if (!f->commit() && ok) {
            if (failed) *failed = name;
            ok = false;
        }
    }
    return ok;
}

bool write_whole_file(const char* name, const void* data, std::size_t size, bool text) {
    StagedFile f;
    return f.open(name, text) && f.write(data, size) && f.close();
}
