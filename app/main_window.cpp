/*
 * Turns keys, mouse positions and menu ids into actions on the machine, the sound, the link and
 * the settings, leaving the window itself to its callers. Menu ids go through one table to a
 * command and a value, and the functions further down carry the commands out. Starting a movie or
 * changing the history is handed to at_position and happens at the machine's next position, so
 * names and flags wait in variables until then. Input held by keys or the mouse is remembered so
 * that it can be let go together. Window places are kept in window_places, which must be filled
 * before the shutdown writes the configuration file.
 */
#include "app/main_window.h"

#include <algorithm>
#include <cstdio>

#include "app/commands.h"
#include "app/config.h"
#include "app/input.h"
#include "app/settings.h"
#include "core/host.h"
#include "core/loop.h"
#include "core/machine.h"
#include "core/movie.h"
#include "core/serial.h"
#include "core/state_file.h"
#include "cpu/cpu.h"
#include "debugger/breakpoints.h"
#include "debugger/debug_host.h"
#include "sound/sound.h"
#include "video/lcd.h"
#include "video/pcx.h"
#include "core/history.h"

namespace {

constexpr unsigned ERROR_BOX = BOX_OK | BOX_EXCLAMATION;

// Menu 109: every command the main window acts on.
struct CommandEntry {
    int id;
    Command command;
    // Its meaning depends on the command: a picture scale, a window index, a speed in percent, a
    // port number, or 1 and 0 for on and off.
    int value;
};
// Searched both ways: decode_command goes from id to command, opening_command from a debug
// window's index back to its id.
constexpr CommandEntry command_table[] = {
    {ID_FILE_PCX_1X1, Command::SAVE_PCX, 1},      {ID_FILE_PCX_2X2, Command::SAVE_PCX, 2},
    {ID_FILE_PCX_3X3, Command::SAVE_PCX, 3},      {ID_FILE_PCX_4X4, Command::SAVE_PCX, 4},
    {ID_FILE_LOAD_STATE, Command::LOAD_STATE, 0}, {ID_FILE_SAVE_STATE, Command::SAVE_STATE, 0},
    {ID_FILE_EXIT, Command::EXIT, 0},
    {ID_WINDOW_DISASM, Command::OPEN_WINDOW, WIN_DISASM},
    {ID_WINDOW_REGISTER, Command::OPEN_WINDOW, WIN_REG},
    {ID_WINDOW_MEMORY, Command::OPEN_WINDOW, WIN_MEM},
    {ID_WINDOW_WATCH, Command::OPEN_WINDOW, WIN_WATCH},
    {ID_WINDOW_BREAKPOINT, Command::OPEN_WINDOW, WIN_BP},
    {ID_WINDOW_CALL_STACK, Command::OPEN_PROGRAM_WINDOW, PROGRAM_WINDOW_CALL_STACK},
    {ID_WINDOW_PROFILER, Command::OPEN_PROGRAM_WINDOW, PROGRAM_WINDOW_PROFILER},
    {ID_SIZE_1X1, Command::SIZE, 1},              {ID_SIZE_2X2, Command::SIZE, 2},
    {ID_SIZE_3X3, Command::SIZE, 3},              {ID_SIZE_4X4, Command::SIZE, 4},
    {ID_MISC_SPEED_100, Command::SPEED, 100},     {ID_MISC_SPEED_50, Command::SPEED, 50},
    {ID_MISC_SPEED_25, Command::SPEED, 25},
    {ID_MISC_SOUND_ON, Command::SOUND, 1},        {ID_MISC_SOUND_OFF, Command::SOUND, 0},
    {ID_LINK_NONE, Command::LINK, 0},             {ID_LINK_COM1, Command::LINK, 1},
    {ID_LINK_COM2, Command::LINK, 2},             {ID_LINK_COM3, Command::LINK, 3},
    {ID_LINK_COM4, Command::LINK, 4},
    {ID_FILE_RECORD_MOVIE, Command::RECORD_MOVIE, 0}, {ID_FILE_STOP_RECORDING, Command::STOP_RECORDING, 0},
    {ID_FILE_PLAY_MOVIE, Command::PLAY_MOVIE, 0},
    {ID_MISC_HISTORY_ON, Command::HISTORY, 1},     {ID_MISC_HISTORY_OFF, Command::HISTORY, 0},
};

// The three speed items, in menu order.
constexpr struct {
    int id;
    uint16_t percent;
} speed_items[] = {{ID_MISC_SPEED_100, 100}, {ID_MISC_SPEED_50, 50}, {ID_MISC_SPEED_25, 25}};

// The low bound is tested first, so callers must pass low <= high; move_into_area ensures that
// with std::max.
int32_t clamp(int32_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : v; }

// The console buttons that keys hold down now, bit n for Button n.
unsigned buttons_held_by_keys = 0;
// Whether the mouse holds the stylus down on the picture.
bool stylus_held_by_mouse = false;

}  // namespace

// ---- Keys ----

Button button_of_key(PcKey key) {
    switch (key) {
        case PcKey::UP: return Button::UP;
        case PcKey::DOWN: return Button::DOWN;
        case PcKey::LEFT: return Button::LEFT;
        case PcKey::RIGHT: return Button::RIGHT;
        case PcKey::F1: return Button::F1;
        case PcKey::F2: return Button::F2;
        case PcKey::F3: return Button::F3;
        case PcKey::F4: return Button::F4;
        case PcKey::A: return Button::A;
        case PcKey::S: return Button::S;
        case PcKey::Z: return Button::Z;
        case PcKey::X: return Button::X;
        // NONE makes console_button return false, which is how handle_key learns that the key is
        // not a button and goes on to its other keys.
        default: return Button::NONE;
    }
}

// Returns true only for a press of L or P, which step the sound constant that step_constant_text
// formats; other keys return false even when they did something.
bool handle_key(PcKey key, bool down) {
    if (key == PcKey::BACKSPACE) {
        // Held, it rewinds a running machine that keeps a history (the loop does it at
        // the next position); released, the machine plays on from there.
        hold_rewind(down && history_active && !break_flag);
        return false;
    }
    const Button button = button_of_key(key);
    if (console_button(button, down)) {
        const unsigned bit = 1u << static_cast<unsigned>(button);
        // Button::F1 is number 4, so its press sets bit 0x10 and its release clears it.
        // release_held_input relies on these bits.
        buttons_held_by_keys = down ? buttons_held_by_keys | bit : buttons_held_by_keys & ~bit;
        return false;
    }
    // From here on only presses count; buttons and Backspace, which also need their release, were
    // dealt with above.
    if (!down) return false;
    switch (key) {
        case PcKey::F9:
        case PcKey::F10:
            if (host_message_box("Quit Zentrix?", "Leaving", BOX_YESNO | BOX_QUESTION | BOX_SYSTEM_MODAL) ==
                ANSWER_YES)
                quit_requested = true;
            return false;
        case PcKey::F11:
            // Mode 2 is "Movie" in the configuration file: F12 starts the series of pictures and
            // F11 ends it. Mode 1, "Single", writes one picture for each F12.
            if (pcx_grab_mode == 2) movie_running = false;
            return false;
        case PcKey::F12:
            if (pcx_grab_mode == 1) {
                write_snapshot();
            } else if (pcx_grab_mode == 2 && !movie_running) {
                // The counter restarts only when no series is running, so a repeated F12 does not
                // begin the numbering again.
                movie_counter = 0;
                movie_running = true;
            }
            return false;
        case PcKey::L:
            history_machine_changed();  // the pitch constant is the sound generator's state
            lower_sound_step();
            return true;
        case PcKey::P:
            history_machine_changed();
            raise_sound_step();
            return true;
        default:
            return false;
    }
}

// Lets go of what keys and the mouse hold, for a moment when their releases may not arrive. The
// loop goes by buttons_held_by_keys, so it does not release a button that only the console's press
// command holds.
void release_held_input() {
    for (unsigned b = 0; b < static_cast<unsigned>(Button::NONE); ++b)
        if (buttons_held_by_keys & (1u << b)) console_button(static_cast<Button>(b), false);
    buttons_held_by_keys = 0;
    if (rewind_held) hold_rewind(false);
    mouse_stylus_release();
}

// ---- The mouse as the stylus ----

bool mouse_stylus_press(int x, int y, int width, int height) {
    // stylus_down ignores an empty picture, so the flag must not be set for one: a later release
    // would then lift a stylus that was never put down.
    if (width <= 0 || height <= 0) return false;
    stylus_down(x, y, width, height);
    stylus_held_by_mouse = true;
    return true;
}

// Movement inside the picture does not move the touched point; only leaving it matters, and that
// lifts the stylus and returns true. With a width of 160, x = 159 is still inside and x = 160 is
// out.
bool mouse_stylus_move(int x, int y, int width, int height) {
    if (!stylus_held_by_mouse || (x >= 0 && y >= 0 && x < width && y < height)) return false;
    mouse_stylus_release();
    return true;
}

void mouse_stylus_release() {
    // stylus_up clears every touched point and can raise the touch interrupt, so it runs only for
    // a press the mouse made and leaves a point set by the console's touch command alone.
    if (!stylus_held_by_mouse) return;
    stylus_held_by_mouse = false;
    stylus_up();
}

std::string step_constant_text() {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(sound_step_constant));
    return text;
}

// ---- Menu commands ----

MenuCommand decode_command(int id) {
    for (const CommandEntry& e : command_table)
        if (e.id == id) return {e.command, e.value};
    return {Command::NONE, 0};
}

// sound_init takes the speed, so the sound is closed and opened again for the new one. The
// percentage is stored unchecked, unlike one read from the configuration file; the menu table
// passes 100, 50 or 25.
void change_speed(uint16_t percent) {
    speed_percent = percent;
    sound_shutdown();
    sound_init(percent);
}

void change_sound(bool on) {
    sound_enabled = on;
    // Clearing the flag alone would leave samples already in the buffer, so all SOUND_SLOTS frames
    // of it are silenced too.
    if (!on) sound_silence(0, SOUND_SLOTS * samples_per_frame);
}

void change_link(int port) {
    link_port = port;
    // The old port is closed before the new one is opened. Port 0, the menu's choice of no link,
    // takes the same path.
    serial_close();
    serial_open(port);
}

void load_state_command(const char* name) {
    if (!load_state(name)) host_message_box("Couldn't load state file.", "Error", ERROR_BOX);
    host_refresh_debug_windows();
}

void save_state_command(char* name, std::size_t capacity) {
    if (!save_state(name, capacity)) host_message_box("Couldn't save state file.", "Error", ERROR_BOX);
}

namespace {
void movie_failure(const char* what, const char* name, const std::string& reason) {
    const std::string text = std::string(what) + " \"" + (name ? name : "") + "\": " + reason + ".";
    host_message_box(text.c_str(), "Error", ERROR_BOX);
}
}  // namespace

namespace {
// The movies the next position starts (a menu command comes inside a housekeeping point),
// and whether a recording waits for that position.
std::string recording_name, playing_name;
bool recording_asked = false;
void start_recording() {
    if (!recording_asked) return;  // stopped before it began
    recording_asked = false;
    movie_record_start(recording_name.c_str(), true);
}
void start_playing() {
    std::string reason;
    // The name is read when the position is reached, not when the command was given, so a later
    // command before then replaces it.
    if (!movie_play(playing_name.c_str(), false, &reason)) movie_failure("Couldn't play movie", playing_name.c_str(), reason);
    host_refresh_debug_windows();
}
void follow_history_settings() { history_follow_settings(); }
}  // namespace

void record_movie_command(const char* name) {
    // This must come before recording_asked is set, because it clears that flag; in the other
    // order start_recording would return without recording. It also ends a recording in progress
    // before the new one is asked for.
    stop_recording_command();
    // The name is copied because the recording starts after this call has returned, when the
    // caller's string may be gone.
    recording_name = name ? name : "";
    recording_asked = true;
    at_position(start_recording);
}

void stop_recording_command() {
    // Cancels a recording that is still waiting for its position; the call below ends one that has
    // begun.
    recording_asked = false;
    std::string error;
    if (!movie_record_stop(&error)) host_message_box("Couldn't write the movie file.", "Error", ERROR_BOX);
}

void play_movie_command(const char* name) {
    playing_name = name ? name : "";
    at_position(start_playing);
}

void change_history(bool on) {
    // The switch changes at once, so misc_menu_states shows the new choice even before the history
    // itself follows at the next position.
    history_switch = on;
    at_position(follow_history_settings);
}

bool save_pcx_command(const char* name, int scale) {
    return write_pcx(name, static_cast<unsigned>(scale), lcd_width, lcd_height);
}

bool speed_is_a_menu_speed(uint16_t percent) {
    for (const auto& item : speed_items)
        if (item.percent == percent) return true;
    return false;
}

// Fills seven entries, three speeds and two on/off pairs, so MISC_ITEM_COUNT must grow with
// speed_items. At a speed such as 75 none of the three speed entries is set.
void misc_menu_states(MenuItemState states[MISC_ITEM_COUNT]) {
    int n = 0;
    for (const auto& item : speed_items) states[n++] = {item.id, item.percent == speed_percent};
    states[n++] = {ID_MISC_SOUND_ON, sound_enabled};
    states[n++] = {ID_MISC_SOUND_OFF, !sound_enabled};
    states[n++] = {ID_MISC_HISTORY_ON, history_switch};
    states[n++] = {ID_MISC_HISTORY_OFF, !history_switch};
}

// The flag is true when there is nothing to stop: no recording is waiting for its position and
// none is running.
MenuItemState stop_recording_state() { return {ID_FILE_STOP_RECORDING, !recording_asked && !movie_recording()}; }

void show_speed_note() {
    if (speed_is_a_menu_speed(speed_percent)) return;
    char text[32];
    std::snprintf(text, sizeof text, "Speed=%d%%", static_cast<int>(speed_percent));
    host_message_box(text, "Note:", BOX_OK | BOX_EXCLAMATION);
}

// ---- Window places ----

void record_window_place(int index, bool exists, const PlaceRect& rect) {
    if (index < 0 || index >= WINDOW_COUNT) return;
    WindowPlace& place = window_places[index];
    if (!exists) {
        // The edges stay as they were, so the configuration file keeps the last place of a closed
        // window.
        place.open = false;
        return;
    }
    place.open = true;
    // A rectangle without width or height would be refused by place_to_restore, so the earlier
    // edges are kept instead.
    if (rect.right - rect.left != 0 && rect.bottom - rect.top != 0) {
        place.left = static_cast<uint16_t>(rect.left);
        place.top = static_cast<uint16_t>(rect.top);
        place.right = static_cast<uint16_t>(rect.right);
        place.bottom = static_cast<uint16_t>(rect.bottom);
    }
}

bool place_to_restore(int index, PlaceRect* rect) {
    if (index < 0 || index >= WINDOW_COUNT) return false;
    const WindowPlace& place = window_places[index];
    if (!place.open || place.right == place.left || place.bottom == place.top) return false;
    *rect = {place.left, place.top, place.right, place.bottom};
    return true;
}

int opening_command(int index) {
    // The command is compared as well as the value, since other commands use the same small
    // numbers. The main window has no entry and gives 0.
    for (const CommandEntry& e : command_table)
        if (e.command == Command::OPEN_WINDOW && e.value == index) return e.id;
    return 0;
}

bool rects_meet(const PlaceRect& a, const PlaceRect& b) {
    // The comparisons are strict: a rectangle ending at 100 and one starting at 100 only touch and
    // do not meet.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

PlaceRect move_into_area(const PlaceRect& rect, const PlaceRect& area) {
    const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    // A window larger than the area keeps its top-left corner (and so its caption) inside.
    const int32_t left = clamp(rect.left, area.left, std::max(area.left, area.right - width));
    // The size is kept and only the corner moves. In an area from 0 to 1000, a window 300 high
    // with its top at 900 moves to 700; one 1200 high gets top 0 and reaches past the bottom.
    const int32_t top = clamp(rect.top, area.top, std::max(area.top, area.bottom - height));
    return {left, top, left + width, top + height};
}

// ---- Shutdown ----

const int shutdown_window_order[5] = {WIN_REG, WIN_DISASM, WIN_WATCH, WIN_MEM, WIN_BP};

void shutdown_sequence(const ShutdownSteps& steps) {
    steps.destroy_dialogs();
    for (int index : shutdown_window_order)
        if (!steps.destroy_debug_window(index)) steps.save_place(index);
    // Every place must be recorded before save_config below, which writes window_places to the
    // file.
    steps.save_place(WIN_MAIN);
    stop_recording_command();  // a movie being recorded is written
    save_config();
    run_permission = true;  // a debugger_wait underneath returns
    halt_state = 0;         // a halted CPU lets the loop reach its quit test
    // Set after the places, the movie and the settings are dealt with, together with the two
    // values above that let a waiting debugger or a halted CPU get as far as this flag.
    quit_requested = true;
}
