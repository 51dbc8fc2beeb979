// The sound of a headless run as a WAV file: 8-bit unsigned mono PCM at the output rate,
// written as it comes, so that a long run never holds its sound in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

class WavFile {
public:
    ~WavFile();
    // Creates the file with a header whose sizes close() fills in.
    bool open(const char* name);
    void append(const uint8_t* samples, std::size_t count);
    // Pads the data to an even length and writes the sizes; false when any of the sound
    // could not be written (or would not fit the format's 32-bit sizes).
    bool close();

private:
    std::FILE* file_ = nullptr;
    uint32_t data_bytes_ = 0;
    bool ok_ = true;
};
