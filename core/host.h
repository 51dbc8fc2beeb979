// The host seam: everything the portable machine needs from the outside world that
// differs between a window and no window. Each program supplies one implementation:
// the Windows front end, the headless runner and the unit tests' fake host. (What the
// debugger asks of the windows that show it is its own seam, debugger/debug_host.h.)
#pragma once
#include <cstdint>

// ---- Message boxes ----
enum HostBoxStyle : unsigned {
    BOX_OK = 0x0,
    BOX_OKCANCEL = 0x1,
    BOX_YESNO = 0x4,
    BOX_BUTTONS = 0xF,
    BOX_EXCLAMATION = 0x30,
    BOX_QUESTION = 0x20,
    BOX_SYSTEM_MODAL = 0x1000,
};
enum HostBoxAnswer { ANSWER_OK = 1, ANSWER_CANCEL = 2, ANSWER_YES = 6, ANSWER_NO = 7 };
// Shows a modal box and returns the button pressed.
int host_message_box(const char* text, const char* caption, unsigned style);

// ---- Window messages ----
// Takes every waiting message off the queue, translating and dispatching it.
// Returns true when a quit message was among them (it is not dispatched).
bool host_pump_messages();
// Gives the processor away until a message arrives or `milliseconds` have passed,
// whichever comes first: the audio wait and the stopped debugger call it between two
// looks, so a paced or stopped machine does not spin. Returns at once where there is
// no real time.
void host_wait(uint32_t milliseconds);

// ---- Main window ----
// The console's geometry changed: resize the main window's client area to lcd_width x
// lcd_height times window_scale.
void host_size_main_window();

// ---- Picture ----
// Once per frame: convert the displayed VIDEO_RAM page and present it.
void host_update_screen();

// ---- Sound device: one looping 8-bit mono buffer of n bytes ----
bool host_sound_open(uint32_t bytes);
void host_sound_close();
// Current play position in bytes; false when it cannot be read.
bool host_sound_play_position(uint32_t* position);
// Copy bytes into the buffer at offset (the range lies inside the buffer).
// False when the buffer does not exist or cannot be locked.
bool host_sound_write(uint32_t offset, const uint8_t* data, uint32_t length);
bool host_sound_fill(uint32_t offset, uint32_t length, uint8_t value);

// ---- Serial port ----
struct HostSerialSettings {
    uint32_t baud;
    bool odd_parity;    // else even
    bool parity_check;  // parity tested on input
    bool two_stop_bits; // else one
};
// Opens COMn (n = 1-4) for overlapped reading and writing, without sharing.
// Returns 0, or the system error code of the failed open (2: not found, 5: denied).
int host_serial_open(int port);
// Reads the port's settings and applies these over them (8 data bits, binary, DTR and
// RTS on, no flow control, null bytes kept). *get_failed tells that the old settings
// could not be read (the new ones are applied over whatever the record held).
// False when the settings were refused.
bool host_serial_configure(const HostSerialSettings& settings, bool* get_failed);
// Closes the port; false when the handle could not be closed.
bool host_serial_close();
// Queue status: bytes waiting to be read and bytes still queued for output.
bool host_serial_status(uint32_t* in_queue, uint32_t* out_queue);
bool host_serial_read(uint8_t* byte);
bool host_serial_write(uint8_t byte);
