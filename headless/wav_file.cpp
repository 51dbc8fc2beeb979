#include "headless/wav_file.h"

namespace {

constexpr uint32_t RATE = 22050;
constexpr uint32_t HEADER_BYTES = 44;
// The RIFF size (the file less 8 bytes) is 32 bits; the pad byte may follow the data.
constexpr uint32_t MAX_DATA_BYTES = 0xFFFFFFFFu - (HEADER_BYTES - 8) - 1;

void put_le(uint8_t* out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

void header(uint8_t* h, uint32_t data_bytes, uint32_t riff_bytes) {
    const uint8_t fixed[HEADER_BYTES] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                         16, 0, 0, 0, 1, 0, 1, 0,  // PCM, mono
                                         0, 0, 0, 0, 0, 0, 0, 0,   // rate, bytes per second
                                         1, 0, 8, 0,               // block alignment, bits per sample
                                         'd', 'a', 't', 'a', 0, 0, 0, 0};
    for (uint32_t i = 0; i < HEADER_BYTES; ++i) h[i] = fixed[i];
    put_le(h + 4, riff_bytes, 4);
    put_le(h + 24, RATE, 4);
    put_le(h + 28, RATE, 4);
    put_le(h + 40, data_bytes, 4);
}

}  // namespace

bool WavFile::open(const char* name) {
    data_bytes_ = 0;
    ok_ = file_.open(name);
    if (!ok_) return false;
    uint8_t h[HEADER_BYTES];
    header(h, 0, HEADER_BYTES - 8);
    ok_ = file_.write(h, HEADER_BYTES);
    return ok_;
}

void WavFile::append(const uint8_t* samples, std::size_t count) {
    if (!file_.is_open() || !ok_ || count == 0) return;
    if (count > MAX_DATA_BYTES - data_bytes_) {
        ok_ = false;  // the format cannot say how long the sound is
        return;
    }
    ok_ = file_.write(samples, count);
    data_bytes_ += static_cast<uint32_t>(count);
}

bool WavFile::finish() {
    if (!file_.is_open() || !ok_) {
        file_.abandon();
        return false;
    }
    const bool odd = data_bytes_ & 1;
    const uint8_t pad = 0;
    if (odd) ok_ = file_.write(&pad, 1);  // RIFF chunks are padded to an even length
    uint8_t h[HEADER_BYTES];
    header(h, data_bytes_, HEADER_BYTES - 8 + data_bytes_ + (odd ? 1 : 0));
    if (ok_) ok_ = file_.seek(0) && file_.write(h, HEADER_BYTES);
    if (!ok_) {
        file_.abandon();
        return false;
    }
    return file_.finish();
}
