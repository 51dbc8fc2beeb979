// Compression of the history's snapshots: one library made for it, chosen by the build
// (core/CMakeLists.txt). Blocks never leave memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Appends the compressed form of size bytes to out.
void codec_compress(const uint8_t* data, std::size_t size, std::vector<uint8_t>& out);
// Decompresses into exactly size bytes; false when the block does not give them.
bool codec_decompress(const uint8_t* block, std::size_t block_size, uint8_t* out, std::size_t size);
// The library's name, for the benchmarks' notes.
const char* codec_name();
