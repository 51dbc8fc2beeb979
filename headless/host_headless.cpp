#include "headless/host_headless.h"

#include <cstdio>
#include <cstring>

#include "core/host.h"
#include "debugger/attach.h"
#include "debugger/breakpoints.h"
#include "debugger/debug_host.h"

int headless_box_answer = ANSWER_CANCEL;
std::vector<uint8_t>* headless_sound_capture = nullptr;
void (*headless_on_frame)() = nullptr;
void (*headless_on_stop)() = nullptr;
bool headless_stop_ends_run = true;
std::string headless_last_caption;
bool headless_quiet_boxes = false;

namespace {
// zentrix-headless and the benchmarks run the machine with the debugger attached.
struct AttachAtStart {
    AttachAtStart() { attach_debugger(); }
} attach_at_start;

std::vector<uint8_t> sound_buffer;
uint32_t slot_bytes = 0;  // one frame's share of the looping buffer
uint32_t virtual_position = 0;
}  // namespace

int host_message_box(const char* text, const char* caption, unsigned style) {
    headless_last_caption = caption ? caption : "";
    if (!headless_quiet_boxes) std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
    switch (style & BOX_BUTTONS) {
        case BOX_OKCANCEL: return headless_box_answer == ANSWER_OK ? ANSWER_OK : ANSWER_CANCEL;
        case BOX_YESNO: return headless_box_answer == ANSWER_YES ? ANSWER_YES : ANSWER_NO;
        default: return ANSWER_OK;
    }
}

// A stop in the debugger ends a headless run. The machine is stopped when messages are
// pumped with break_flag set and no permission to run: that pump answers with a quit.
bool host_pump_messages() {
    if (!headless_stop_ends_run || !break_flag || run_permission) return false;
    if (headless_on_stop) headless_on_stop();
    return true;
}
void host_wait(uint32_t) {}  // the sound clock is virtual: nothing to wait for
void host_size_main_window() {}
void host_show_stop() {}
void host_refresh_debug_windows() {}
void host_open_breakpoint_window() {}
void host_open_watch_window() {}
// No window shows the frame, so no picture is made of it: the pictures a run asks for
// (--pcx, movie frames) are written from video memory by their own writers.
void host_update_screen() {
    if (headless_on_frame) headless_on_frame();
}

// The buffer holds 16 frame slots; every poll of the play position moves the virtual
// cursor on by one slot, so the pacing loop never waits.
bool host_sound_open(uint32_t bytes) {
    sound_buffer.assign(bytes, 0x80);
    slot_bytes = bytes / 16 ? bytes / 16 : 1;
    virtual_position = 0;
    return true;
}

void host_sound_close() { sound_buffer.clear(); }

bool host_sound_play_position(uint32_t* position) {
    if (sound_buffer.empty()) return false;
    virtual_position = (virtual_position + slot_bytes) % static_cast<uint32_t>(sound_buffer.size());
    *position = virtual_position;
    return true;
}

bool host_sound_write(uint32_t offset, const uint8_t* data, uint32_t length) {
    if (offset > sound_buffer.size() || length > sound_buffer.size() - offset) return false;
    std::memcpy(sound_buffer.data() + offset, data, length);
    if (headless_sound_capture) headless_sound_capture->insert(headless_sound_capture->end(), data, data + length);
    return true;
}

bool host_sound_fill(uint32_t offset, uint32_t length, uint8_t value) {
    if (offset > sound_buffer.size() || length > sound_buffer.size() - offset) return false;
    std::memset(sound_buffer.data() + offset, value, length);
    return true;
}

// No serial port: every open reports the device as not found.
int host_serial_open(int) { return 2; }
bool host_serial_configure(const HostSerialSettings&, bool* get_failed) {
    *get_failed = false;
    return false;
}
bool host_serial_close() { return true; }
bool host_serial_status(uint32_t*, uint32_t*) { return false; }
bool host_serial_read(uint8_t*) { return false; }
bool host_serial_write(uint8_t) { return false; }
