// Files read and written whole. Every writer of the program puts its file in place whole
// or not at all: it writes a new file beside the old one and renames it over the old one
// only once all of it was written, flushed and closed. Every reader takes only regular
// files (a FIFO or a device could block it or never end) of a size that makes sense for
// what it reads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// ---- Reading ----

constexpr uint64_t NO_SIZE_LIMIT = UINT64_MAX;

enum class ReadResult { OK, UNREADABLE, TOO_LARGE };

// Opens a regular file for reading; nullptr for a missing file, a folder, a FIFO or a
// device (which is refused without blocking). size, when given, gets its length.
std::FILE* open_input_file(const char* name, bool text = false, uint64_t* size = nullptr);
// The whole of a regular file of at most limit bytes.
ReadResult read_input_file(const char* name, uint64_t limit, std::string& contents);
// The checks of read_input_file without the reading.
ReadResult check_input_file(const char* name, uint64_t limit);

// The reason of the last failure of a function of this unit ("not a regular file",
// "larger than 1048576 bytes", the system's text), for messages.
const char* file_error();

// ---- Writing ----

// A file being written in place of another. open() creates a new temporary file in the
// same folder (a unique name, so that two programs writing the same name at once each
// have their own); finish() flushes and closes it and checks that all of it was
// written; commit() renames it over the name in one step. Whatever fails on the way
// removes the temporary file and leaves the old file as it was, and so does a staged
// file that is dropped unfinished. A name that is a device or a FIFO (/dev/null) is
// written directly: it cannot be replaced.
class StagedFile {
public:
    StagedFile() = default;
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;

    // text: line feeds as the system writes text (CR LF on Windows).
    bool open(const char* name, bool text = false);
    bool is_open() const { return file_ != nullptr; }
    // Open, or finished and not yet committed.
    bool pending() const { return file_ != nullptr || finished_; }
    // Opened, then lost to a failure (its temporary file is gone).
    bool failed() const { return failed_; }
    // Where the content goes while the file is open.
    std::FILE* file() const { return file_; }
    bool write(const void* data, std::size_t size);
    // Moves to offset from the start (for a header written last).
    bool seek(long offset);
    bool finish();
    bool commit();
    bool close() { return finish() && commit(); }
    void abandon();
    // The name the file is written as (symbolic links followed).
    const std::string& name() const { return target_; }

private:
    void fail(const std::string& why);

    std::string target_;
    std::string temporary_;  // empty while writing a device directly
    std::FILE* file_ = nullptr;
    bool finished_ = false;
    bool failed_ = false;
};

// Outputs that replace their files together: each is finished; when all were written
// whole (none failed before) each is renamed over its name, otherwise every temporary
// file is removed and no old file is touched. Files never opened are passed over.
// failed, when given, gets the name of the file that failed.
bool commit_together(const std::vector<StagedFile*>& files, std::string* failed = nullptr);

// data as the whole new content of name.
bool write_whole_file(const char* name, const void* data, std::size_t size, bool text = false);
