// The sound generator. Register writes are queued with the cycle at which they happened
// and replayed in time order while one frame of samples is mixed at the frame end; the
// frame is then written into the slot of the looping device buffer that the play cursor
// has just left, after waiting for the cursor to move on: that wait paces the machine.
#include "sound/sound.h"

#include <cstdio>
#include <cstring>

#include "core/host.h"
#include "core/loop.h"
#include "core/machine.h"
#include "core/snapshot.h"
#include "cpu/cpu.h"

bool sound_enabled = true;
bool sound_startup_note = true;
uint16_t speed_percent = SPEED_DEFAULT;
uint32_t samples_per_frame;
uint8_t sound_regs[64];
int32_t sound_step_constant = 1301652727;

int32_t wave_table[2][32];
uint32_t phase_step[3];
uint16_t tone_phase[2];
uint32_t noise_phase;
uint32_t noise_register = 1;
uint8_t noise_bit;

uint8_t sound_mix[SOUND_MIX_BYTES];
uint32_t play_slot;
uint8_t write_slot;

namespace {

// Register indexes within the generator (register - 40h).
enum : uint8_t {
    I_SGC = 0x00, I_SG0L = 0x02, I_SG1L = 0x04, I_SG0TH = 0x06, I_SG0TL = 0x07,
    I_SG1TH = 0x08, I_SG1TL = 0x09, I_SG2L = 0x0A, I_SG2TH = 0x0C, I_SG2TL = 0x0D,
    I_SGDA = 0x0E, I_SG0W0 = 0x20, I_SG1W0 = 0x30,
};
enum : uint8_t { SGC_TONE0 = 0x01, SGC_TONE1 = 0x02, SGC_NOISE = 0x04, SGC_DAC = 0x08, SGC_MASTER = 0x80 };

// The queue is a ring: writes are consumed as the mix applies them, so a frame-end
// wait's writes (debugger edits) simply stay for the next frame.
sound_event queue[SOUND_QUEUE_SIZE];
uint32_t queue_head;   // oldest write not yet applied
uint32_t queue_count;  // writes waiting

bool device_open;
bool position_box_quiet;  // Cancel on "Unable to GetCurPos." silences it for the run
bool in_frame_end;        // the frame's samples are mixed and wait for their slot
uint32_t mixed;           // samples of the current frame already in sound_mix
uint32_t sample_cycles;   // cycles per sample

uint32_t frame_time() {
    return static_cast<uint32_t>(line_count) * line_cycles + cycle_counter;
}

void apply_oldest() {
    const sound_event& e = queue[queue_head];
    apply_sound_write(e.index, e.value);
    queue_head = (queue_head + 1) % SOUND_QUEUE_SIZE;
    --queue_count;
}

void apply_all() {
    while (queue_count) apply_oldest();
}

// Applies, in order, every write due before `end`; stops at the first later one.
void apply_due(uint32_t end) {
    while (queue_count && queue[queue_head].time < end) apply_oldest();
}

void compute_sample_cycles() {
    sample_cycles = samples_per_frame ? (SOUND_FRAME_CYCLES / samples_per_frame) & 0xFFFF : 0;
}

uint32_t sample_end(uint32_t k) {
    return k + 1 == samples_per_frame ? SOUND_FRAME_CYCLES : (k + 1) * sample_cycles;
}

int32_t signed_nibble(unsigned v) { return int32_t((v & 0x0F) ^ 0x08) - 8; }

uint32_t period_step(uint8_t high, uint8_t low) {
    const int32_t p = ((sound_regs[high] & 0x0F) << 8) | sound_regs[low];
    if (p == 0) return 0;
    return static_cast<uint32_t>(((sound_step_constant / int32_t(SOUND_RATE)) * 4) / p);
}

// One wave channel, linearly interpolated between neighbouring wave entries.
int32_t tone_output(int n, uint8_t volume_index) {
    const uint32_t e = tone_phase[n] >> 11;
    const int32_t f = tone_phase[n] & 0x7FF;
    tone_phase[n] = static_cast<uint16_t>(tone_phase[n] + phase_step[n]);
    int32_t s = wave_table[n][e] * (2048 - f) + wave_table[n][(e + 1) & 31] * f;
    s /= 2048;
    s *= sound_regs[volume_index] & 0x1F;
    return s / 32;
}

int32_t noise_output() {
    noise_phase += phase_step[2];
    if (noise_phase >= 0x10000) {
        noise_register <<= 1;
        if (noise_register & 0x80000000u) noise_register ^= 0x00040001u;
        noise_bit = noise_register & 1;
        noise_phase &= 0xFFFF;
    }
    int32_t n = 7 * (sound_regs[I_SG2L] & 0x1F);
    if (!noise_bit) n = -n;
    return (16 * n) / 32;
}

// Sample k of the frame: the writes due before its end first, then the four sources.
void mix_sample(uint32_t k) {
    apply_due(sample_end(k));
    const int32_t out0 = tone_output(0, I_SG0L);
    const int32_t out1 = tone_output(1, I_SG1L);
    const int32_t out2 = noise_output();
    const uint8_t sgc = sound_regs[I_SGC];
    const int32_t out3 = (sgc & SGC_MASTER) && (sgc & SGC_DAC) ? sound_regs[I_SGDA] : 0;
    int32_t sum = out3;
    if (sgc & SGC_TONE0) sum += out0;
    if (sgc & SGC_TONE1) sum += out1;
    if (sgc & SGC_NOISE) sum += out2;
    sound_mix[k] = (sgc & SGC_MASTER) ? static_cast<uint8_t>(sum / 4 + 128) : SOUND_SILENCE;
}

// A full queue: mix ahead every sample that ends by `now` (no later write can change
// those), which applies the writes due in them; if that frees nothing, the oldest
// write is due in the very sample the mix has reached, so applying it now is exact.
void make_room(uint32_t now) {
    if (sound_enabled && !in_frame_end && samples_per_frame) {
        while (mixed < samples_per_frame && sample_end(mixed) <= now) mix_sample(mixed++);
    }
    if (queue_count == SOUND_QUEUE_WRITES) apply_oldest();
}

}  // namespace

uint16_t checked_speed(uint32_t speed) {
    return speed < SPEED_MIN || speed > SPEED_MAX ? SPEED_DEFAULT : static_cast<uint16_t>(speed);
}

uint32_t samples_for_speed(uint16_t speed) {
    return (SOUND_RATE * 100 / 60) / checked_speed(speed);
}

int32_t lower_sound_step() {
    if (sound_step_constant >= 10001) sound_step_constant -= 1000000;
    return sound_step_constant;
}

int32_t raise_sound_step() {
    sound_step_constant = static_cast<int32_t>(static_cast<uint32_t>(sound_step_constant) + 1000000u);
    return sound_step_constant;
}

void queue_sound_write(uint8_t index, uint8_t value) {
    const uint32_t now = frame_time();
    if (queue_count == SOUND_QUEUE_WRITES) make_room(now);
    queue[(queue_head + queue_count) % SOUND_QUEUE_SIZE] = {index, value, now};
    ++queue_count;
}

uint32_t sound_queue_length() { return queue_count; }

sound_event sound_queue_entry(uint32_t i) {
    if (i >= queue_count) return {0, 0, 0xFFFFFFFFu};
    return queue[(queue_head + i) % SOUND_QUEUE_SIZE];
}

// The frame's own writes were applied by its mix; writes queued since (while the frame
// end waited for the device) belong to the next frame, so there is nothing to drop.
void sound_queue_clear() {}

void apply_sound_write(uint8_t index, uint8_t value) {
    const uint8_t i = index & 0x3F;
    sound_regs[i] = value;
    switch (i) {
        case I_SG0TH: case I_SG0TL: phase_step[0] = period_step(I_SG0TH, I_SG0TL); break;
        case I_SG1TH: case I_SG1TL: phase_step[1] = period_step(I_SG1TH, I_SG1TL); break;
        case I_SG2TH: case I_SG2TL: phase_step[2] = period_step(I_SG2TH, I_SG2TL); break;
        default:
            if (i >= I_SG0W0) {
                // Two signed 4-bit samples, low nibble first, scaled to -128 .. 112.
                const int channel = i >= I_SG1W0 ? 1 : 0;
                const int k = i & 0x0F;
                wave_table[channel][2 * k] = signed_nibble(value & 0x0F) * 16;
                wave_table[channel][2 * k + 1] = signed_nibble(value >> 4) * 16;
            }
            break;
    }
}

void sound_state(StateArchive& a) {
    a.field(sound_regs);
    a.field(wave_table);
    a.field(phase_step);
    a.field(tone_phase);
    a.field(noise_phase);
    a.field(noise_register);
    a.field(noise_bit);
    a.field(sound_step_constant);
    // The queue oldest first, so that a restored ring starts at its first place.
    uint32_t count = queue_count;
    a.field(count);
    if (a.loading()) {
        queue_head = 0;
        queue_count = count <= SOUND_QUEUE_WRITES ? count : 0;
    }
    for (uint32_t i = 0; i < queue_count; ++i) {
        sound_event& e = queue[(queue_head + i) % SOUND_QUEUE_SIZE];
        a.field(e.index);  // field by field: the struct's padding is no state
        a.field(e.value);
        a.field(e.time);
    }
    // Samples a full queue made the mix take ahead within the current frame.
    uint32_t ahead = mixed;
    a.field(ahead);
    if (a.loading()) mixed = ahead <= SOUND_MIX_BYTES ? ahead : 0;
    a.bytes(sound_mix, mixed);
    if (a.loading() && mixed > samples_per_frame) mixed = samples_per_frame;
}

void sound_reset() {
    for (uint8_t i = 0; i < 16; ++i) apply_sound_write(i, i == I_SG0TL ? 0xFF : 0x00);
    queue_head = queue_count = 0;
}

bool sound_init(uint16_t speed) {
    samples_per_frame = samples_for_speed(speed);
    compute_sample_cycles();
    mixed = 0;
    in_frame_end = false;
    if (sound_startup_note) {
        std::fputs("Please wait. Autodetecting..........\n", stdout);
        std::fflush(stdout);
    }
    sound_shutdown();
    device_open = host_sound_open(SOUND_SLOTS * samples_per_frame);
    if (!device_open) {
        quit_requested = true;
        return false;
    }
    sound_silence(0, SOUND_SLOTS * samples_per_frame);
    play_slot = 0;  // the new buffer plays from its start
    write_slot = 1;
    return true;
}

void sound_shutdown() {
    if (device_open) host_sound_close();
    device_open = false;
}

bool sound_device_open() { return device_open; }

void sound_silence(uint32_t offset, uint32_t length) {
    if ((offset == 0 && length == 0) || !device_open) return;
    const uint32_t size = SOUND_SLOTS * samples_per_frame;
    if (offset >= size) return;
    if (length > size - offset) length = size - offset;
    host_sound_fill(offset, length, SOUND_SILENCE);
}

void sound_frame() {
    if (!samples_per_frame) {  // no output set up: keep the registers in step all the same
        apply_all();
        return;
    }
    if (!sound_enabled) {
        apply_all();
        std::memset(sound_mix, SOUND_SILENCE, samples_per_frame);
    } else {
        while (mixed < samples_per_frame) mix_sample(mixed++);
        apply_all();  // writes stamped beyond the frame (a state loaded with a far line) still count
    }
    in_frame_end = true;
    const uint32_t frame_samples = samples_per_frame;
    // A run of the history's to reach a step is silent: its frames were heard already.
    if (device_open && !machine_silent) {
        if (!quit_requested) wait_for_slot();
        // Sound Off chosen while the frame waited: the frame mixed before is not played.
        if (!sound_enabled) std::memset(sound_mix, SOUND_SILENCE, frame_samples);
        // A speed change during the wait reopened the device for frames of another size.
        if (write_slot < SOUND_SLOTS && device_open && samples_per_frame == frame_samples)
            host_sound_write(write_slot * samples_per_frame, sound_mix, samples_per_frame);
    }
    in_frame_end = false;
    mixed = 0;
}

void wait_for_slot() {
    if (!samples_per_frame) return;
    for (;;) {
        uint32_t position = 0;
        if (!host_sound_play_position(&position)) {
            if (!position_box_quiet &&
                host_message_box("Unable to GetCurPos.", "Grr..",
                                 BOX_OKCANCEL | BOX_EXCLAMATION | BOX_SYSTEM_MODAL) == ANSWER_CANCEL)
                position_box_quiet = true;
            return;
        }
        const uint32_t current = position / samples_per_frame;
        if (current != play_slot) {
            write_slot = static_cast<uint8_t>(play_slot);  // the slot the cursor has just left
            play_slot = current;
            return;
        }
        if (host_pump_messages()) {
            quit_requested = true;
            return;
        }
        // Sleep until about when the cursor leaves the slot (a millisecond early, as the
        // timer may be late by as much), then look again every millisecond.
        const uint32_t left = samples_per_frame - position % samples_per_frame;
        const uint32_t milliseconds = left * 1000 / SOUND_RATE;
        host_wait(milliseconds > 1 ? milliseconds - 1 : 1);
    }
}

void sound_clear_state() {
    sound_shutdown();
    sound_enabled = true;
    speed_percent = SPEED_DEFAULT;
    samples_per_frame = 0;
    sample_cycles = 0;
    sound_step_constant = 1301652727;
    std::memset(sound_regs, 0, sizeof sound_regs);
    std::memset(wave_table, 0, sizeof wave_table);
    std::memset(phase_step, 0, sizeof phase_step);
    tone_phase[0] = tone_phase[1] = 0;
    noise_phase = 0;
    noise_register = 1;
    noise_bit = 0;
    play_slot = 0;
    write_slot = 0;
    queue_head = queue_count = 0;
    mixed = 0;
    in_frame_end = false;
    position_box_quiet = false;
}
