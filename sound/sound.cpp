// Stub until the sound generator is written.
#include "sound/sound.h"
bool sound_enabled = true;
uint16_t speed_percent = 100;
uint32_t samples_per_frame;
uint8_t sound_regs[64];
void queue_sound_write(uint8_t, uint8_t) {}
void sound_queue_clear() {}
void sound_reset() {}
bool sound_init(uint16_t) { return true; }
void sound_shutdown() {}
void sound_silence(uint32_t, uint32_t) {}
void sound_frame() {}
