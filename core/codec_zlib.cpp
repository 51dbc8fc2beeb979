// The history's compression with zlib at its fastest level, for the builds whose
// distribution ships no LZ4 for the target.
#include "core/codec.h"

#include <zlib.h>

void codec_compress(const uint8_t* data, std::size_t size, std::vector<uint8_t>& out) {
    const std::size_t at = out.size();
    uLongf n = compressBound(static_cast<uLong>(size));
    out.resize(at + n);
    if (compress2(out.data() + at, &n, data, static_cast<uLong>(size), Z_BEST_SPEED) != Z_OK) n = 0;
    out.resize(at + n);
}

bool codec_decompress(const uint8_t* block, std::size_t block_size, uint8_t* out, std::size_t size) {
    uLongf n = static_cast<uLongf>(size);
    return uncompress(out, &n, block, static_cast<uLong>(block_size)) == Z_OK && n == size;
}

const char* codec_name() { return "zlib"; }
