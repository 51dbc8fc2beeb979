// The history's compression with LZ4: fast enough to keep the history while the machine runs.
#define LZ4_STATIC_LINKING_ONLY  // LZ4_compress_fast_extState_fastReset: no 16 KB table cleared per block
#include "core/codec.h"

#include <lz4.h>

#include <cstring>

namespace {
// One compression state and one output buffer for every block (the history runs on one
// thread): a block costs no allocation and no clearing of a bound-sized buffer.
LZ4_stream_t* state() {
    static LZ4_stream_t* s = LZ4_initStream(new LZ4_stream_t, sizeof(LZ4_stream_t));
    return s;
}
std::vector<char> buffer;
// LZ4's speed step: a difference is mostly zeros, which any step packs; what changed (a
// picture blitted anew) is looked at more coarsely, for a block a little larger.
constexpr int ACCELERATION = 8;
}  // namespace

void codec_compress(const uint8_t* data, std::size_t size, std::vector<uint8_t>& out) {
    const int bound = LZ4_compressBound(static_cast<int>(size));
    if (buffer.size() < static_cast<std::size_t>(bound)) buffer.resize(static_cast<std::size_t>(bound));
    const int n = LZ4_compress_fast_extState_fastReset(state(), reinterpret_cast<const char*>(data), buffer.data(),
                                                       static_cast<int>(size), bound, ACCELERATION);
    if (n > 0) out.insert(out.end(), buffer.data(), buffer.data() + n);
}

bool codec_decompress(const uint8_t* block, std::size_t block_size, uint8_t* out, std::size_t size) {
    const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(block), reinterpret_cast<char*>(out),
                                      static_cast<int>(block_size), static_cast<int>(size));
    return n >= 0 && static_cast<std::size_t>(n) == size;
}

const char* codec_name() { return "LZ4"; }
