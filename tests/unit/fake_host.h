// The unit tests' host: records every call through the seam and answers as the test
// has set it up. fake_host_reset() brings it back to its defaults.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

struct FakeBox {
    std::string text;
    std::string caption;
    unsigned style;
};

struct FakeHost {
    // Every call, in order, as a short text ("size_main_window", "pump", ...).
    std::vector<std::string> calls;
    std::vector<FakeBox> boxes;
    std::deque<int> box_answers;  // answers for the next boxes; ANSWER_OK when empty
    std::function<void()> on_box;  // runs inside each box (for example to resume)

    // Message pump: on_pump runs at every call; pump_quit makes the call report a quit.
    int pump_count = 0;
    std::function<void()> on_pump;
    bool pump_quit = false;
    int wait_count = 0;               // host_wait calls (not in `calls`)
    std::vector<uint32_t> waits;      // their milliseconds

    // Sound device.
    bool sound_open_ok = true;
    bool sound_is_open = false;
    std::vector<uint8_t> sound_buffer;
    // Play position answers; when empty, position_default is returned.
    std::deque<int64_t> positions;  // a negative value makes the call fail
    int64_t position_default = 0;
    bool sound_lock_ok = true;

    // Serial port.
    int serial_open_error = 0;
    bool serial_get_fails = false;
    bool serial_set_ok = true;
    bool serial_close_ok = true;
    bool serial_is_open = false;
    int serial_port = 0;
    struct {
        uint32_t baud = 0;
        bool odd_parity = false, parity_check = false, two_stop_bits = false;
    } serial_settings;
    std::deque<uint8_t> serial_in;  // bytes waiting to be read
    uint32_t serial_out_queue = 0;
    bool serial_status_ok = true;
    bool serial_read_ok = true;
    bool serial_write_ok = true;
    std::vector<uint8_t> serial_out;  // bytes written

    int count(const std::string& call) const;
};

extern FakeHost fake;
void fake_host_reset();
