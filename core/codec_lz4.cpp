// The history's compression with LZ4: fast enough to keep the history while the machine runs.
#include "core/codec.h"

#include <lz4.h>

void codec_compress(const uint8_t* data, std::size_t size, std::vector<uint8_t>& out) {
    const std::size_t at = out.size();
    const int bound = LZ4_compressBound(static_cast<int>(size));
    out.resize(at + static_cast<std::size_t>(bound));
    const int n = LZ4_compress_default(reinterpret_cast<const char*>(data), reinterpret_cast<char*>(out.data() + at),
                                       static_cast<int>(size), bound);
    out.resize(at + static_cast<std::size_t>(n > 0 ? n : 0));
}

bool codec_decompress(const uint8_t* block, std::size_t block_size, uint8_t* out, std::size_t size) {
    const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(block), reinterpret_cast<char*>(out),
                                      static_cast<int>(block_size), static_cast<int>(size));
    return n >= 0 && static_cast<std::size_t>(n) == size;
}

const char* codec_name() { return "LZ4"; }
