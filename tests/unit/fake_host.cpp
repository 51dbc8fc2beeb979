/*
 * Stands in for the window, sound and serial devices of the machine under test, with the global
 * `fake` holding both the prepared answers and the record of what was asked. A test fills in
 * flags, queues and callbacks, runs the machine, then inspects the recorded calls, boxes, buffers
 * and bytes. Most calls log their name before deciding whether to fail, so refused calls are
 * counted too. The debugger is attached during static initialisation, and a reset replaces only
 * `fake`, leaving that attachment alone.
 */
#include "fake_host.h"

#include <algorithm>
#include <cstring>

#include "core/host.h"
#include "debugger/attach.h"
#include "debugger/debug_host.h"
#include "debugger/disasm_view.h"

FakeHost fake;

namespace {
// The test programs run the machine with the debugger attached, as every front end does.
struct AttachAtStart {
    // `fake` is defined above this object, so it is already constructed if attaching calls into
    // the host.
    AttachAtStart() { attach_debugger(); }
} attach_at_start;
}  // namespace

void fake_host_reset() { fake = FakeHost(); }

int FakeHost::count(const std::string& call) const {
    // Matches whole names: "sound" does not count "sound_open".
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

int host_message_box(const char* text, const char* caption, unsigned style) {
    fake.calls.push_back("message_box");
    // A null pointer becomes an empty text, since a std::string must not be built from null.
    fake.boxes.push_back({text ? text : "", caption ? caption : "", style});
    // Runs before the answer is chosen, so the callback can still queue the answer to this very
    // box.
    if (fake.on_box) fake.on_box();
    if (fake.box_answers.empty()) return ANSWER_OK;
    int answer = fake.box_answers.front();
    fake.box_answers.pop_front();
    return answer;
}

bool host_pump_messages() {
    fake.calls.push_back("pump");
    ++fake.pump_count;
    if (fake.on_pump) fake.on_pump();
    // Read after on_pump, so a callback that sets pump_quit ends this same call with a quit.
    return fake.pump_quit;
}

void host_wait(uint32_t milliseconds) {
    ++fake.wait_count;
    fake.waits.push_back(milliseconds);
}

void host_size_main_window() { fake.calls.push_back("size_main_window"); }
// A stop as the window front end shows it: the views follow it and are redrawn.
void host_show_stop() {
    disasm_view_at_stop();
    // Logged under the same name as a plain refresh, so count() adds the two together.
    fake.calls.push_back("refresh_debug_windows");
}
void host_refresh_debug_windows() { fake.calls.push_back("refresh_debug_windows"); }
void host_open_breakpoint_window() { fake.calls.push_back("open_breakpoint_window"); }
void host_open_watch_window() { fake.calls.push_back("open_watch_window"); }
void host_update_screen() { fake.calls.push_back("update_screen"); }

bool host_sound_open(uint32_t bytes) {
    fake.calls.push_back("sound_open");
    if (!fake.sound_open_ok) return false;
    fake.sound_buffer.assign(bytes, 0);
    fake.sound_is_open = true;
    return true;
}

void host_sound_close() {
    fake.calls.push_back("sound_close");
    fake.sound_is_open = false;
    fake.sound_buffer.clear();
}

bool host_sound_play_position(uint32_t* position) {
    fake.calls.push_back("sound_position");
    // With positions {100, -1} and the default 0, successive calls give 100, a failure, then 0. A
    // failure uses up its entry and leaves *position unwritten.
    int64_t p = fake.position_default;
    if (!fake.positions.empty()) {
        p = fake.positions.front();
        fake.positions.pop_front();
    }
    if (p < 0) return false;
    *position = static_cast<uint32_t>(p);
    return true;
}

static bool sound_range_ok(uint32_t offset, uint32_t length) {
    // Subtracting after the offset check avoids a wrapping 32-bit sum: offset 16 with length
    // FFFFFFF8h would add up to 8 and seem to fit.
    return fake.sound_is_open && fake.sound_lock_ok && offset <= fake.sound_buffer.size() &&
           length <= fake.sound_buffer.size() - offset;
}

bool host_sound_write(uint32_t offset, const uint8_t* data, uint32_t length) {
    fake.calls.push_back("sound_write");
    if (!sound_range_ok(offset, length)) return false;
    std::memcpy(fake.sound_buffer.data() + offset, data, length);
    return true;
}

bool host_sound_fill(uint32_t offset, uint32_t length, uint8_t value) {
    fake.calls.push_back("sound_fill");
    if (!sound_range_ok(offset, length)) return false;
    std::memset(fake.sound_buffer.data() + offset, value, length);
    return true;
}

int host_serial_open(int port) {
    fake.calls.push_back("serial_open");
    // Any nonzero value is handed back as the error, and the port stays as it was.
    if (fake.serial_open_error) return fake.serial_open_error;
    fake.serial_is_open = true;
    fake.serial_port = port;
    return 0;
}

bool host_serial_configure(const HostSerialSettings& s, bool* get_failed) {
    fake.calls.push_back("serial_configure");
    *get_failed = fake.serial_get_fails;
    // The settings are kept even when the call is set to report failure.
    fake.serial_settings.baud = s.baud;
    fake.serial_settings.odd_parity = s.odd_parity;
    fake.serial_settings.parity_check = s.parity_check;
    fake.serial_settings.two_stop_bits = s.two_stop_bits;
    return fake.serial_set_ok;
}

bool host_serial_close() {
    fake.calls.push_back("serial_close");
    // The port counts as closed even if serial_close_ok makes the call return false.
    fake.serial_is_open = false;
    return fake.serial_close_ok;
}

bool host_serial_status(uint32_t* in_queue, uint32_t* out_queue) {
    fake.calls.push_back("serial_status");
    if (!fake.serial_status_ok) return false;
    *in_queue = static_cast<uint32_t>(fake.serial_in.size());
    *out_queue = fake.serial_out_queue;
    return true;
}

bool host_serial_read(uint8_t* byte) {
    fake.calls.push_back("serial_read");
    if (!fake.serial_read_ok || fake.serial_in.empty()) return false;
    *byte = fake.serial_in.front();
    fake.serial_in.pop_front();
    return true;
}

bool host_serial_write(uint8_t byte) {
    fake.calls.push_back("serial_write");
    if (!fake.serial_write_ok) return false;
    fake.serial_out.push_back(byte);
    return true;
}
