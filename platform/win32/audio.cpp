// The sound device: one looping 8-bit mono 22050 Hz DirectSound buffer. The portable
// sound generator fills its frame slots and polls the play cursor to pace the machine.
#include <windows.h>
#include <mmreg.h>
#include <dsound.h>
#include <mmsystem.h>

#include <cstring>

#include "core/host.h"
#include "platform/win32/main_window.h"

namespace {
constexpr DWORD SAMPLE_RATE = 22050;

IDirectSound* direct_sound;
IDirectSoundBuffer* primary_buffer;
IDirectSoundBuffer* stream_buffer;
DWORD stream_bytes;
bool timer_period_set;  // timeBeginPeriod(1) in force

// Cancel on one of the "Grr.." boxes keeps that box from showing again in this run.
bool create_box_suppressed;
bool coop_box_suppressed;

void grr_box(const char* text, bool* suppressed) {
    if (*suppressed) return;
    int answer = host_message_box(text, "Grr..", BOX_OKCANCEL | BOX_EXCLAMATION | BOX_SYSTEM_MODAL);
    if (answer == ANSWER_CANCEL) *suppressed = true;
}

template <typename T>
void release(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

// Locks [offset, offset + length) of the stream buffer, which may come back in two parts
// when the range wraps. A lost buffer is restored once and locked again.
bool lock_stream(DWORD offset, DWORD length, void** part1, DWORD* size1, void** part2, DWORD* size2) {
    if (!stream_buffer || length == 0 || offset > stream_bytes || length > stream_bytes - offset)
        return false;
    HRESULT result = stream_buffer->Lock(offset, length, part1, size1, part2, size2, 0);
    if (result == DSERR_BUFFERLOST && SUCCEEDED(stream_buffer->Restore()))
        result = stream_buffer->Lock(offset, length, part1, size1, part2, size2, 0);
    return SUCCEEDED(result);
}
}  // namespace

bool host_sound_open(uint32_t bytes) {
    host_sound_close();
    if (bytes == 0) return false;

    if (FAILED(DirectSoundCreate(nullptr, &direct_sound, nullptr))) {
        direct_sound = nullptr;
        grr_box("Can't Create Sound.", &create_box_suppressed);
        return false;
    }
    HWND owner = main_window ? main_window : GetDesktopWindow();
    if (FAILED(direct_sound->SetCooperativeLevel(owner, DSSCL_PRIORITY))) {
        grr_box("Can't Set Co-op.", &coop_box_suppressed);
        release(direct_sound);
        return false;
    }

    DSBUFFERDESC description;
    std::memset(&description, 0, sizeof description);
    description.dwSize = sizeof description;
    description.dwFlags = DSBCAPS_PRIMARYBUFFER;
    if (FAILED(direct_sound->CreateSoundBuffer(&description, &primary_buffer, nullptr)))
        primary_buffer = nullptr;

    WAVEFORMATEX format;
    std::memset(&format, 0, sizeof format);
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = SAMPLE_RATE;
    format.nAvgBytesPerSec = SAMPLE_RATE;
    format.nBlockAlign = 1;
    format.wBitsPerSample = 8;
    format.cbSize = 0;

    std::memset(&description, 0, sizeof description);
    description.dwSize = sizeof description;
    description.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS;
    description.dwBufferBytes = bytes;
    description.lpwfxFormat = &format;
    if (FAILED(direct_sound->CreateSoundBuffer(&description, &stream_buffer, nullptr))) {
        stream_buffer = nullptr;
        host_sound_close();
        return false;
    }
    stream_bytes = bytes;

    // The audio wait sleeps a millisecond between looks at the play cursor; the default
    // timer resolution (15.6 ms on many machines) would be most of a 16.7 ms slot.
    if (!timer_period_set) timer_period_set = timeBeginPeriod(1) == TIMERR_NOERROR;

    host_sound_fill(0, bytes, 0x80);
    stream_buffer->SetCurrentPosition(0);
    stream_buffer->Play(0, 0, DSBPLAY_LOOPING);
    if (!primary_buffer || FAILED(primary_buffer->Play(0, 0, DSBPLAY_LOOPING)))
        host_message_box("Couldn't play primary buffer", "Error", BOX_OK | BOX_EXCLAMATION | BOX_SYSTEM_MODAL);
    return true;
}

void host_sound_close() {
    if (stream_buffer) stream_buffer->Stop();
    release(stream_buffer);
    release(primary_buffer);
    release(direct_sound);
    stream_bytes = 0;
    if (timer_period_set) timeEndPeriod(1);
    timer_period_set = false;
}

bool host_sound_play_position(uint32_t* position) {
    if (!stream_buffer) return false;
    DWORD play = 0, write = 0;
    if (FAILED(stream_buffer->GetCurrentPosition(&play, &write))) return false;
    *position = play;
    return true;
}

bool host_sound_write(uint32_t offset, const uint8_t* data, uint32_t length) {
    void* part1;
    void* part2;
    DWORD size1, size2;
    if (!lock_stream(offset, length, &part1, &size1, &part2, &size2)) return false;
    std::memcpy(part1, data, size1);
    if (part2 && size2) std::memcpy(part2, data + size1, size2);
    stream_buffer->Unlock(part1, size1, part2, size2);
    return true;
}

bool host_sound_fill(uint32_t offset, uint32_t length, uint8_t value) {
    void* part1;
    void* part2;
    DWORD size1, size2;
    if (!lock_stream(offset, length, &part1, &size1, &part2, &size2)) return false;
    std::memset(part1, value, size1);
    if (part2 && size2) std::memset(part2, value, size2);
    stream_buffer->Unlock(part1, size1, part2, size2);
    return true;
}
