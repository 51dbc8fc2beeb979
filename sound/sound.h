// The sound generator (two wave channels, noise, DAC), its per-frame mix from the
// queued register writes, and the looping output buffer that paces the machine.
#pragma once
#include <cstdint>

constexpr uint32_t SOUND_RATE = 22050;               // samples a second, 8-bit unsigned mono
constexpr uint8_t SOUND_SILENCE = 0x80;
constexpr uint32_t SOUND_FRAME_CYCLES = 318 * 311;   // 98,898: the generator's frame is 311 lines
constexpr uint32_t SOUND_SLOTS = 16;                 // frame slots in the looping buffer
constexpr uint32_t SOUND_MIX_BYTES = 32768;
constexpr uint32_t SOUND_QUEUE_SIZE = 10000;         // entries, the end marker's place included
constexpr uint32_t SOUND_QUEUE_WRITES = SOUND_QUEUE_SIZE - 1;
// Speeds in percent that give a frame at least one sample and at most the mix buffer.
constexpr uint16_t SPEED_MIN = 10;
constexpr uint16_t SPEED_MAX = SOUND_RATE * 100 / 60;  // 36,750
constexpr uint16_t SPEED_DEFAULT = 100;

extern bool sound_enabled;
extern uint16_t speed_percent;
// Whether sound_init prints the emulator's start-up note "Please wait. Autodetecting..."
// (zentrix-headless prints it only with --verbose).
extern bool sound_startup_note;
extern uint32_t samples_per_frame;
extern uint8_t sound_regs[64];

// Adjusted with the L and P keys; tunes the pitch of every channel (from the next
// period write on).
extern int32_t sound_step_constant;
// L: down by 1,000,000 while it is 10,001 or more. P: up by 1,000,000 (wrapping at 32
// bits). Both return the value to show.
int32_t lower_sound_step();
int32_t raise_sound_step();

// One queued register write: index = register - 40h, time = cycle within the frame.
struct sound_event {
    uint8_t index;
    uint8_t value;
    uint32_t time;
};

// Generator state (none of the phases or the noise register is touched by a reset).
extern int32_t wave_table[2][32];
extern uint32_t phase_step[3];
extern uint16_t tone_phase[2];   // bits 15-11 wave entry, bits 10-0 fraction
extern uint32_t noise_phase;     // clock accumulator of the noise channel
extern uint32_t noise_register;  // shift register, 1 at power-on
extern uint8_t noise_bit;

// The frame's samples before they are handed to the device.
extern uint8_t sound_mix[SOUND_MIX_BYTES];
// Slot the play cursor was last seen in, and the slot the next frame goes to.
extern uint32_t play_slot;
extern uint8_t write_slot;

// Out-of-range speeds (those that would give no sample, or more than the mix buffer,
// per frame) become SPEED_DEFAULT.
uint16_t checked_speed(uint32_t speed);
uint32_t samples_for_speed(uint16_t speed);

// Register write of 40h + index (timers 50h-54h excluded) at the current frame time.
void queue_sound_write(uint8_t index, uint8_t value);
// Writes queued and not yet applied, oldest first (i < sound_queue_length()).
uint32_t sound_queue_length();
sound_event sound_queue_entry(uint32_t i);
void sound_queue_clear();
void apply_sound_write(uint8_t index, uint8_t value);
void sound_reset();
// The generator's part of the whole-machine snapshot: its registers, wave tables, phases
// and noise register, the writes still queued and the samples of the frame mixed ahead.
// The speed, the sound switch and the device are settings and the host's.
class StateArchive;
void sound_state(StateArchive& a);
bool sound_init(uint16_t speed);
void sound_shutdown();
bool sound_device_open();
void sound_silence(uint32_t offset, uint32_t length);
void sound_frame();
// The speed governor: returns once the play cursor has moved into another slot.
void wait_for_slot();
// Power-on state of the whole unit (device closed, settings at their defaults);
// for test fixtures.
void sound_clear_state();
