// The sound generator (two wave channels, noise, DAC), its per-frame mix from the
// queued register writes, and the looping output buffer that paces the machine.
#pragma once
#include <cstdint>

extern bool sound_enabled;
extern uint16_t speed_percent;
extern uint32_t samples_per_frame;
extern uint8_t sound_regs[64];

// Register write of 40h + index (timers 50h-54h excluded) at the current frame time.
void queue_sound_write(uint8_t index, uint8_t value);
void sound_queue_clear();
void sound_reset();
bool sound_init(uint16_t speed);
void sound_shutdown();
void sound_silence(uint32_t offset, uint32_t length);
void sound_frame();
