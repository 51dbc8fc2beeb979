// The sound of a headless run as a WAV file: 8-bit unsigned mono PCM at the output rate,
// written as it comes, so that a long run never holds its sound in memory. The sound
// goes to a temporary file beside the name until the run ends (core/file_io.h): a run
// that is killed leaves the WAV that was there.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/file_io.h"

class WavFile {
public:
    // Starts the file with a header whose sizes finish() fills in.
    bool open(const char* name);
    void append(const uint8_t* samples, std::size_t count);
    // Pads the data to an even length and writes the sizes; false when any of the sound
    // could not be written (or would not fit the format's 32-bit sizes). The file is
    // then complete but not yet in place: commit (or commit_together) the staged file.
    bool finish();
    StagedFile& staged() { return file_; }

private:
    StagedFile file_;
    uint32_t data_bytes_ = 0;
    bool ok_ = true;
};
