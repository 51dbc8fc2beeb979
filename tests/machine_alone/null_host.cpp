// A host with nothing behind it: no window, no sound device, no serial port. Boxes are
// answered OK, and the frames shown are counted so that a test can end the run.
#include "core/host.h"
#include "core/machine.h"

int null_host_frames = 0;
int null_host_frame_limit = 0;

int host_message_box(const char*, const char*, unsigned) { return ANSWER_OK; }
bool host_pump_messages() { return false; }
void host_wait(uint32_t) {}
void host_size_main_window() {}
void host_update_screen() {
    if (++null_host_frames >= null_host_frame_limit) quit_requested = true;
}
bool host_sound_open(uint32_t) { return false; }
void host_sound_close() {}
bool host_sound_play_position(uint32_t*) { return false; }
bool host_sound_write(uint32_t, const uint8_t*, uint32_t) { return false; }
bool host_sound_fill(uint32_t, uint32_t, uint8_t) { return false; }
int host_serial_open(int) { return 2; }
bool host_serial_configure(const HostSerialSettings&, bool*) { return false; }
bool host_serial_close() { return true; }
bool host_serial_status(uint32_t*, uint32_t*) { return false; }
bool host_serial_read(uint8_t*) { return false; }
bool host_serial_write(uint8_t) { return false; }
