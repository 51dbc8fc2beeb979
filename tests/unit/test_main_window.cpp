// The main window's rules without a window: the keys beyond the buttons, the menu
// commands and Misc item states, the window places and the shutdown order.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/input.h"
#include "app/main_window.h"
#include "core/history.h"
#include "core/input_log.h"
#include "core/loop.h"
#include "core/movie.h"
#include "app/settings.h"
#include "core/host.h"
#include "core/registers.h"
#include "core/state_file.h"
#include "cpu/cpu.h"
#include "machine_fixture.h"
#include "temp_dir.h"
#include "video/lcd.h"

namespace {

// Fixture for the rules that need no window. The window places and the grab mode are globals that
// the cases below write to, so they are cleared on both sides of a test, after the base class has
// set up the machine. Tests that leave other globals such as quit_requested, break_flag or
// history_switch changed put those back themselves.
class MainWindowRules : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        for (WindowPlace& p : window_places) p = {};
        pcx_grab_mode = 0;
    }
    void TearDown() override {
        for (WindowPlace& p : window_places) p = {};
        pcx_grab_mode = 0;
    }
};

// Looks the name up relative to the current directory, so the tests that call it first enter a
// TempCurrentDirectory. Without that, a file left by an earlier run could decide the result.
bool exists(const char* name) { return std::filesystem::exists(name); }

// ---- Keys ----

TEST_F(MainWindowRules, ButtonKeysChangeTheInputStateAndNothingElse) {
    EXPECT_FALSE(handle_key(PcKey::UP, true));
    EXPECT_FALSE(handle_key(PcKey::A, true));
    EXPECT_FALSE(handle_key(PcKey::UP, false));
    // The matrix is active low: a held button reads as 0. Up is bit 0 and A is bit 7 of this row,
    // so with Up released and A held the two masked bits read 0x01.
    EXPECT_EQ(key_matrix[13] & 0x81, 0x01);          // Up released, A held
    EXPECT_EQ(port_input_latch[2] & 0x80, 0x80);     // the select bit is set again
    EXPECT_EQ(port_input_latch[0], 0xFF & ~0x80);
    EXPECT_TRUE(fake.boxes.empty());
}

// release_held_input may undo only what handle_key pressed, so it has to go by a record of held
// keys and cannot simply fill the matrix with ones. X is pressed by another route and must come
// through with its matrix bit and its port bit still clear.
TEST_F(MainWindowRules, ReleasingHeldKeysLetsGoOfTheKeysButtonsAndTheRewindOnly) {
    console_button(Button::X, true);  // held by the console's press command, not by a key
    handle_key(PcKey::UP, true);
    handle_key(PcKey::S, true);
    handle_key(PcKey::F4, true);
    handle_key(PcKey::F4, false);  // already up
    // Backspace sets rewind_held only while a history exists, so the history has to start before
    // the key goes down.
    history_start();
    handle_key(PcKey::BACKSPACE, true);
    ASSERT_TRUE(rewind_held);
    release_held_input();
    EXPECT_EQ(key_matrix[13], 0xFFFF);
    EXPECT_EQ(key_matrix[14], 0xFFFF & ~0x02);  // X still held (P0 bit 1)
    EXPECT_EQ(port_input_latch[0], 0xFF & ~0x02);
    EXPECT_EQ(port_input_latch[1], 0xFF);
    EXPECT_EQ(port_input_latch[2], 0xFF);
    EXPECT_FALSE(rewind_held);
    // Goes round a second time to show that the record of held keys is usable again after a
    // release: A pressed now is noted and let go like the first ones.
    handle_key(PcKey::A, true);  // a key pressed after it holds its button again
    release_held_input();
    EXPECT_EQ(key_matrix[13], 0xFFFF);
    console_button(Button::X, false);
    history_stop();
}

// Grid point 2,1 of a 200 x 160 picture, where every press of these tests lands.
constexpr int PRESS_X = 40, PRESS_Y = 30;
// True when no touch contact and no button shows. Rows 0 to 12 of the matrix are the touch grid;
// rows 13 and 14 belong to the buttons and are not read here. The port latches are shared with the
// buttons, though, so a held A or X makes this false even with the grid empty.
bool grid_is_free() {
    for (int k = 0; k <= 12; ++k)
        if (key_matrix[k] != 0xFFFF) return false;
    return port_input_latch[0] == 0xFF && port_input_latch[1] == 0xFF && port_input_latch[2] == 0xFF;
}
// True when exactly one contact exists, at column 2, row 1. The column picks the matrix entry and
// the row picks the bit, so only entry 2 has bit 1 clear. The same contact also pulls P0 bit 1 and
// P1 bit 4 low. P0 bit 1 is the bit that button X uses too, so the matrix is what tells the two
// apart.
bool touches_2_1() {
    for (int k = 0; k <= 12; ++k)
        if (key_matrix[k] != (k == 2 ? 0xFFFF & ~0x02 : 0xFFFF)) return false;
    return port_input_latch[0] == (0xFF & ~0x02) && port_input_latch[1] == (0xFF & ~0x10) &&
           port_input_latch[2] == 0xFF;
}

// A press, a move and a release are run for each position. The lift requests the touch interrupt,
// bit 0x04 of IR1, once per contact: either when the move leaves the picture or at the button
// release, but not at both.
TEST_F(MainWindowRules, TheMouseStylusLiftsWhenItsDragLeavesThePictureAndNotAgainOnTheRelease) {
    reg_file[P3C] = 0x80;  // the touch interrupt on
    // The positions sit on the edges of the picture. For 200 x 160 the valid range is 0 to 199 by
    // 0 to 159, so 199,159 is still inside, while 200, 160 and -1 are the first values outside.
    struct {
        int x, y;
        bool lifts;
    } moves[] = {{0, 0, false},   {199, 159, false}, {150, 10, false}, {-1, 50, true},
                 {200, 50, true}, {50, -1, true},    {50, 160, true},  {-400, 900, true}};
    for (const auto& m : moves) {
        SCOPED_TRACE(std::to_string(m.x) + "," + std::to_string(m.y));
        ASSERT_TRUE(mouse_stylus_press(PRESS_X, PRESS_Y, 200, 160));
        ASSERT_TRUE(touches_2_1());
        // Cleared after the press so that the value checked below comes from the move alone.
        reg_file[IR1] = 0;
        EXPECT_EQ(mouse_stylus_move(m.x, m.y, 200, 160), m.lifts);
        EXPECT_EQ(m.lifts ? grid_is_free() : touches_2_1(), true);  // inside, the contact stays put
        EXPECT_EQ(reg_file[IR1], m.lifts ? 0x04 : 0x00);
        reg_file[IR1] = 0;
        EXPECT_FALSE(mouse_stylus_move(m.x, m.y, 200, 160));  // lifted once
        mouse_stylus_release();
        EXPECT_TRUE(grid_is_free());
        EXPECT_EQ(reg_file[IR1], m.lifts ? 0x00 : 0x04);  // the release of a lifted stylus is nothing
        reg_file[IR1] = 0;
        // A release with no stylus down must request nothing, since a button-up can arrive after
        // the contact has already been lifted.
        mouse_stylus_release();
        EXPECT_EQ(reg_file[IR1], 0x00);
    }
    EXPECT_FALSE(mouse_stylus_press(5, 5, 0, 160));  // no picture: no stylus, nothing to keep the mouse for
    EXPECT_FALSE(mouse_stylus_press(5, 5, 200, 0));
    EXPECT_TRUE(grid_is_free());
    // The refused presses above left no drag behind, so even a move outside the picture has
    // nothing to lift and returns false.
    EXPECT_FALSE(mouse_stylus_move(-1, -1, 200, 160));
    mouse_stylus_release();
    EXPECT_EQ(reg_file[IR1], 0x00);
}

// release_held_input lifts a contact only if the mouse put it down. The first half presses with
// the mouse and expects the lift and its interrupt; the second half makes the same contact with
// touch_point and expects it to stay.
TEST_F(MainWindowRules, ReleasingHeldInputLiftsTheStylusOfTheMouseOnly) {
    reg_file[P3C] = 0x80;
    mouse_stylus_press(PRESS_X, PRESS_Y, 200, 160);
    handle_key(PcKey::UP, true);
    reg_file[IR1] = 0;
    release_held_input();
    EXPECT_TRUE(grid_is_free());
    EXPECT_EQ(key_matrix[13], 0xFFFF);
    EXPECT_EQ(reg_file[IR1], 0x04);  // lifted as a release would
    reg_file[IR1] = 0;
    mouse_stylus_release();  // the button-up that comes later
    EXPECT_EQ(reg_file[IR1], 0x00);
    touch_point(2, 1);  // the console's touch command, not the mouse
    release_held_input();
    EXPECT_TRUE(touches_2_1());
    stylus_up();
}

TEST_F(MainWindowRules, F9AndF10AskTheQuitQuestionOnKeyDownOnly) {
    for (PcKey key : {PcKey::F9, PcKey::F10}) {
        SCOPED_TRACE(static_cast<int>(key));
        // Clears the recorded boxes, so the counts of one below hold for the second key as well as
        // for the first.
        fake_host_reset();
        quit_requested = false;
        fake.box_answers = {ANSWER_NO};
        handle_key(key, true);
        ASSERT_EQ(fake.boxes.size(), 1u);
        EXPECT_EQ(fake.boxes[0].text, "Quit Zentrix?");
        EXPECT_EQ(fake.boxes[0].caption, "Leaving");
        EXPECT_EQ(fake.boxes[0].style, unsigned(BOX_YESNO | BOX_QUESTION | BOX_SYSTEM_MODAL));
        EXPECT_FALSE(quit_requested);
        handle_key(key, false);
        EXPECT_EQ(fake.boxes.size(), 1u);
        fake.box_answers = {ANSWER_YES};
        handle_key(key, true);
        EXPECT_TRUE(quit_requested);
    }
    // The Yes answer leaves the flag set, and an emulation_loop entered with it set runs no step
    // at all.
    quit_requested = false;
}

TEST_F(MainWindowRules, F12InSingleModeWritesNumberedSnapshotsOnEveryRepeat) {
    TempCurrentDirectory dir("mainwin");
    write_reg(LCV, 0x10);  // 160 x 160
    window_scale = 2;
    pcx_grab_mode = 1;
    handle_key(PcKey::F12, true);
    handle_key(PcKey::F12, true);  // an auto-repeat
    handle_key(PcKey::F12, false);
    EXPECT_TRUE(exists("S0000000.PCX"));
    EXPECT_TRUE(exists("S0000001.PCX"));
    EXPECT_FALSE(exists("S0000002.PCX"));
    // The counter holds the number the next snapshot will get: two key-downs used 0 and 1, and the
    // key-up used none.
    EXPECT_EQ(snapshot_counter, 2u);
    std::ifstream f("S0000000.PCX", std::ios::binary);
    std::vector<unsigned char> header(12);
    f.read(reinterpret_cast<char*>(header.data()), 12);
    // A PCX header stores the last column and the last row, low byte first, at offsets 8 and 10. A
    // picture 320 wide therefore gives 319, stored as the bytes 3F 01.
    EXPECT_EQ(header[8] | header[9] << 8, 319);  // 320 x 320 at scale 2
    EXPECT_EQ(header[10] | header[11] << 8, 319);
}

TEST_F(MainWindowRules, F12AndF11StartAndStopTheMovieInMovieModeOnly) {
    TempCurrentDirectory dir("mainwin");
    pcx_grab_mode = 2;
    handle_key(PcKey::F12, true);
    EXPECT_TRUE(movie_running);
    EXPECT_EQ(movie_counter, 0u);
    // Stands for frames already written. A second F12 that restarted the movie would set it back
    // to 0, which is what the start after F11 does further down.
    movie_counter = 7;
    handle_key(PcKey::F12, true);  // a running movie keeps its counter
    EXPECT_EQ(movie_counter, 7u);
    handle_key(PcKey::F11, true);
    EXPECT_FALSE(movie_running);
    handle_key(PcKey::F12, true);
    EXPECT_TRUE(movie_running);
    EXPECT_EQ(movie_counter, 0u);

    pcx_grab_mode = 1;  // F11 outside movie mode leaves a running movie alone
    handle_key(PcKey::F11, true);
    EXPECT_TRUE(movie_running);
    // Cleared by hand, because F11 has just been shown not to stop the movie in this mode. The
    // next F12 could otherwise not be seen to do nothing.
    movie_running = false;
    pcx_grab_mode = 0;  // off: F12 does nothing
    handle_key(PcKey::F12, true);
    EXPECT_FALSE(movie_running);
    EXPECT_FALSE(exists("S0000000.PCX"));
}

// L takes 1,000,000 off and P adds as much. The limit for L is tested on the old value, not on the
// result: 10001 is above 10000 and drops to -989999, while 10000 itself and anything lower stay.
// handle_key returns true on the key-down even when the value did not change, and false on the
// key-up.
TEST_F(MainWindowRules, LAndPChangeTheStepConstantAndAskForItToBeShown) {
    struct {
        int32_t start;
        PcKey key;
        int32_t after;
    } cases[] = {
        {1301652727, PcKey::L, 1300652727}, {10001, PcKey::L, -989999}, {10000, PcKey::L, 10000},
        {-5, PcKey::L, -5},                 {1301652727, PcKey::P, 1302652727},
    };
    for (const auto& c : cases) {
        sound_step_constant = c.start;
        EXPECT_TRUE(handle_key(c.key, true));
        EXPECT_EQ(sound_step_constant, c.after) << c.start;
        EXPECT_EQ(step_constant_text(), std::to_string(c.after));
        EXPECT_FALSE(handle_key(c.key, false));
        EXPECT_EQ(sound_step_constant, c.after);
    }
}

// ---- Menu commands ----

TEST_F(MainWindowRules, EveryMenuIdDecodesToItsCommand) {
    // The ids have holes that must decode to NONE, so a plain range check will not do: 40084 is
    // link port 1 and 40086 is port 2, but 40085 between them is no command. A new menu item needs
    // its row here.
    struct {
        int id;
        Command command;
        int value;
    } cases[] = {
        {40057, Command::SAVE_PCX, 1},    {40060, Command::SAVE_PCX, 4},   {40068, Command::LOAD_STATE, 0},
        {40069, Command::SAVE_STATE, 0},  {40014, Command::EXIT, 0},       {40024, Command::OPEN_WINDOW, 1},
        {40018, Command::OPEN_WINDOW, 2}, {40034, Command::OPEN_WINDOW, 3}, {40021, Command::OPEN_WINDOW, 4},
        {40047, Command::OPEN_WINDOW, 5}, {40027, Command::SIZE, 1},       {40030, Command::SIZE, 4},
        {40072, Command::SPEED, 100},     {40073, Command::SPEED, 50},     {40074, Command::SPEED, 25},
        {40075, Command::SOUND, 1},       {40076, Command::SOUND, 0},      {40083, Command::LINK, 0},
        {40084, Command::LINK, 1},        {40086, Command::LINK, 2},       {40087, Command::LINK, 3},
        {40088, Command::LINK, 4},        {40013, Command::NONE, 0},       {40023, Command::NONE, 0},
        {40091, Command::OPEN_PROGRAM_WINDOW, PROGRAM_WINDOW_CALL_STACK},
        {40092, Command::OPEN_PROGRAM_WINDOW, PROGRAM_WINDOW_PROFILER},
        {40085, Command::NONE, 0},        {1, Command::NONE, 0},
        {40100, Command::RECORD_MOVIE, 0}, {40101, Command::STOP_RECORDING, 0}, {40102, Command::PLAY_MOVIE, 0},
        {40103, Command::HISTORY, 1},     {40104, Command::HISTORY, 0},
    };
    for (const auto& c : cases) {
        MenuCommand m = decode_command(c.id);
        EXPECT_EQ(m.command, c.command) << c.id;
        EXPECT_EQ(m.value, c.value) << c.id;
    }
}

// Returns the greyed flags in menu order and checks the ids on the way, so each caller also checks
// the order of the items. The ids array needs MISC_ITEM_COUNT entries, because one index runs over
// both. The checks are EXPECT rather than ASSERT, as a fatal one can only be used in a function
// returning void.
std::vector<bool> grayed_items() {
    MenuItemState states[MISC_ITEM_COUNT];
    misc_menu_states(states);
    const int ids[] = {ID_MISC_SPEED_100,  ID_MISC_SPEED_50,  ID_MISC_SPEED_25,   ID_MISC_SOUND_ON,
                       ID_MISC_SOUND_OFF, ID_MISC_HISTORY_ON, ID_MISC_HISTORY_OFF};
    std::vector<bool> grayed;
    for (int i = 0; i < MISC_ITEM_COUNT; ++i) {
        EXPECT_EQ(states[i].id, ids[i]);
        grayed.push_back(states[i].grayed);
    }
    return grayed;
}

TEST_F(MainWindowRules, TheCurrentSpeedAndSoundSettingAreGreyed) {
    // One item of each pair is greyed, the one already in force. The speeds differ: 75 matches no
    // item, so its row leaves the first three usable.
    struct {
        uint16_t speed;
        bool sound, history;
        std::vector<bool> grayed;  // 100, 50, 25, Sound On, Off, History On, Off
    } cases[] = {
        {100, true, true, {true, false, false, true, false, true, false}},
        {50, true, false, {false, true, false, true, false, false, true}},
        {25, false, true, {false, false, true, false, true, true, false}},
        {75, false, false, {false, false, false, false, true, false, true}},
    };
    for (const auto& c : cases) {
        speed_percent = c.speed;
        sound_enabled = c.sound;
        history_switch = c.history;
        EXPECT_EQ(grayed_items(), c.grayed) << c.speed;
    }
}

TEST_F(MainWindowRules, AnUnknownSpeedShowsTheNoteAndAKnownOneNothing) {
    for (uint16_t speed : {100, 50, 25}) {
        speed_percent = speed;
        show_speed_note();
    }
    EXPECT_TRUE(fake.boxes.empty());
    speed_percent = 75;
    show_speed_note();
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].text, "Speed=75%");
    EXPECT_EQ(fake.boxes[0].caption, "Note:");
}

TEST_F(MainWindowRules, ChangingTheSpeedRestartsTheSoundEachTime) {
    // A sound has to be open first, or the first change_speed would have nothing to close and the
    // count of one close would fail.
    ASSERT_TRUE(sound_init(100));
    // The second pass asks for the speed that is already set. It must still close and reopen the
    // sound, so change_speed may not return early on an equal value.
    for (int i = 0; i < 2; ++i) {
        fake_host_reset();
        change_speed(50);
        EXPECT_EQ(speed_percent, 50);
        EXPECT_EQ(samples_per_frame, 735u);
        EXPECT_EQ(fake.count("sound_close"), 1);
        EXPECT_EQ(fake.count("sound_open"), 1);
        EXPECT_EQ(fake.sound_buffer.size(), 16u * 735);
        EXPECT_EQ(grayed_items()[1], true);
    }
    change_speed(25);
    // Halving the speed doubles the samples in a frame: 367 at 100 percent, 735 at 50 and 1470 at
    // 25. The buffer holds 16 frames, so it grows in step.
    EXPECT_EQ(fake.sound_buffer.size(), 16u * 1470);
}

TEST_F(MainWindowRules, SoundOffSilencesTheWholeBufferAndSoundOnDoesNot) {
    ASSERT_TRUE(sound_init(100));
    // A known pattern that shows whether change_sound wrote to the buffer. Switching on leaves it,
    // and switching off has to replace all 16 x 367 = 5872 bytes.
    std::fill(fake.sound_buffer.begin(), fake.sound_buffer.end(), 0x11);
    change_sound(true);
    EXPECT_TRUE(sound_enabled);
    EXPECT_EQ(fake.sound_buffer[0], 0x11);
    change_sound(false);
    EXPECT_FALSE(sound_enabled);
    EXPECT_EQ(fake.sound_buffer.size(), 16u * 367);
    for (uint8_t b : fake.sound_buffer) ASSERT_EQ(b, SOUND_SILENCE);
}

TEST_F(MainWindowRules, LinkItemsCloseTheOpenPortFirstThenOpenTheChosenOne) {
    // Nothing is open yet, so this call closes nothing. That is why the count after the second
    // call is 1, and why choosing 0, which closes without opening, ends with two closes and two
    // opens.
    change_link(2);
    EXPECT_EQ(link_port, 2);
    EXPECT_TRUE(link_open);
    EXPECT_EQ(fake.serial_port, 2);
    change_link(2);  // the same port again: closed first, so no "Access Denied."
    EXPECT_TRUE(link_open);
    EXPECT_EQ(fake.count("serial_close"), 1);
    EXPECT_TRUE(fake.boxes.empty());
    change_link(0);
    EXPECT_EQ(link_port, 0);
    EXPECT_FALSE(link_open);
    EXPECT_EQ(fake.count("serial_close"), 2);
    EXPECT_EQ(fake.count("serial_open"), 2);
}

TEST_F(MainWindowRules, StateCommandsReportFailuresAndAlwaysRefreshAfterALoad) {
    TempCurrentDirectory dir("mainwin");
    pc = 0x1234;
    // save_state_command writes the name it used back into the caller's array, replacing the
    // extension, so it gets a writable buffer together with its size.
    char name[500] = "game.bin";
    save_state_command(name, sizeof name);
    EXPECT_STREQ(name, "game.zxs");
    EXPECT_TRUE(fake.boxes.empty());
    pc = 0x2000;
    load_state_command("game.zxs");
    EXPECT_EQ(pc, 0x1234);
    EXPECT_TRUE(fake.boxes.empty());
    EXPECT_EQ(fake.count("refresh_debug_windows"), 1);

    {
        // The block ends the stream's life, so the bytes are on disk before the load reads them.
        // The failed load must leave pc as it was, yet still refresh the debug windows, which
        // brings that count to 2.
        std::ofstream bad("other.zxs", std::ios::binary);
        bad << "Zentrix Save V02*" << std::string(9350, '\0');
    }
    load_state_command("other.zxs");
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].text, "Couldn't load state file.");
    EXPECT_EQ(fake.boxes[0].caption, "Error");
    EXPECT_EQ(fake.boxes[0].style, unsigned(BOX_OK | BOX_EXCLAMATION));
    EXPECT_EQ(fake.count("refresh_debug_windows"), 2);
    EXPECT_EQ(pc, 0x1234);

    char unwritable[500] = "no such folder/game";
    save_state_command(unwritable, sizeof unwritable);
    ASSERT_EQ(fake.boxes.size(), 2u);
    EXPECT_EQ(fake.boxes[1].text, "Couldn't save state file.");
    EXPECT_EQ(fake.boxes[1].caption, "Error");
}

TEST_F(MainWindowRules, SavePcxWritesTheChosenScale) {
    TempCurrentDirectory dir("mainwin");
    write_reg(LCV, 0x20);  // 200 x 160
    for (int scale = 1; scale <= 4; ++scale) {
        const std::string name = "p" + std::to_string(scale) + ".pcx";
        ASSERT_TRUE(save_pcx_command(name.c_str(), scale));
        std::ifstream f(name, std::ios::binary);
        std::vector<unsigned char> h((std::istreambuf_iterator<char>(f)), {});
        // Guards the header reads below, which would run past the end of a shorter file.
        ASSERT_GE(h.size(), 12u);
        EXPECT_EQ(h[8] | h[9] << 8, 200 * scale - 1);
        EXPECT_EQ(h[10] | h[11] << 8, 160 * scale - 1);
    }
    // With both registers at 0x20 the picture is 200 x 200, which geometry_valid rejects. The
    // command must refuse before it creates the file, as the last check shows.
    write_reg(LCH, 0x20);
    write_reg(LCV, 0x20);  // 200 x 200: no snapshot
    EXPECT_FALSE(geometry_valid());
    EXPECT_FALSE(save_pcx_command("big.pcx", 1));
    EXPECT_FALSE(exists("big.pcx"));
}

// ---- Window places ----

TEST_F(MainWindowRules, SavingAPlaceMarksItOpenAndKeepsOnlyARectangleWithAnArea) {
    record_window_place(WIN_MEM, true, {10, 20, 300, 400});
    EXPECT_TRUE(window_places[WIN_MEM].open);
    EXPECT_EQ(window_places[WIN_MEM].left, 10);
    EXPECT_EQ(window_places[WIN_MEM].bottom, 400);
    // An empty rectangle is dropped without touching the stored one. The open flag is handled
    // separately, so a closed window keeps its last rectangle for later.
    record_window_place(WIN_MEM, true, {50, 60, 50, 90});  // zero width
    record_window_place(WIN_MEM, true, {50, 60, 70, 60});  // zero height
    EXPECT_EQ(window_places[WIN_MEM].left, 10);
    EXPECT_EQ(window_places[WIN_MEM].right, 300);
    record_window_place(WIN_MEM, false, {1, 2, 3, 4});
    EXPECT_FALSE(window_places[WIN_MEM].open);
    EXPECT_EQ(window_places[WIN_MEM].top, 20);  // the rectangle stays
    // Negative positions wrap around at 65536: -100 becomes 65436 and -5 becomes 65531.
    record_window_place(WIN_MAIN, true, {-100, -5, 200, 300});  // unsigned 16-bit numbers
    EXPECT_EQ(window_places[WIN_MAIN].left, 65436);
    EXPECT_EQ(window_places[WIN_MAIN].top, 65531);
}

TEST_F(MainWindowRules, OnlyAnOpenPlaceWithANonEmptyRectangleIsRestored) {
    // Empty means equal edges, not edges in the wrong order: left 300 with right 10 still counts
    // as a rectangle and is restored.
    struct {
        WindowPlace place;
        bool restored;
    } cases[] = {
        {{true, 10, 20, 300, 400}, true}, {{false, 10, 20, 300, 400}, false}, {{true, 10, 20, 10, 400}, false},
        {{true, 10, 20, 300, 20}, false}, {{true, 0, 0, 0, 0}, false},          {{true, 300, 20, 10, 400}, true},
    };
    for (const auto& c : cases) {
        window_places[WIN_WATCH] = c.place;
        PlaceRect r{-1, -1, -1, -1};
        EXPECT_EQ(place_to_restore(WIN_WATCH, &r), c.restored) << c.place.left << "," << c.place.right;
        if (c.restored) {
            EXPECT_EQ(r.left, c.place.left);
            EXPECT_EQ(r.top, c.place.top);
            EXPECT_EQ(r.right, c.place.right);
            EXPECT_EQ(r.bottom, c.place.bottom);
        }
    }
}

// The main window has no command, hence 0. The other ids are the OPEN_WINDOW items of the menu
// table above, so both tests have to change together if an id moves.
TEST_F(MainWindowRules, EachDebugWindowHasItsOpeningCommand) {
    EXPECT_EQ(opening_command(WIN_MAIN), 0);
    EXPECT_EQ(opening_command(WIN_DISASM), 40024);
    EXPECT_EQ(opening_command(WIN_REG), 40018);
    EXPECT_EQ(opening_command(WIN_MEM), 40034);
    EXPECT_EQ(opening_command(WIN_WATCH), 40021);
    EXPECT_EQ(opening_command(WIN_BP), 40047);
}

TEST_F(MainWindowRules, AWindowOffTheScreenIsMovedBackKeepingItsSize) {
    const PlaceRect screen{0, 0, 1280, 1024};
    // The size is kept and only the corner moves. 65000 to 65300 is 300 wide, so the left edge
    // becomes 1280 - 300 = 980. Such large values are what a stored negative position turns into.
    // When the window is too big to fit, its top left corner wins and the rest hangs over.
    struct {
        PlaceRect in, out;
    } cases[] = {
        {{100, 100, 500, 400}, {100, 100, 500, 400}},        // inside: unchanged
        {{65000, 65000, 65300, 65200}, {980, 824, 1280, 1024}},
        {{-900, 50, -500, 150}, {0, 50, 400, 150}},
        {{10, 10, 3000, 2000}, {0, 0, 2990, 1990}},          // larger than the screen: corner inside
    };
    for (const auto& c : cases) {
        PlaceRect r = move_into_area(c.in, screen);
        EXPECT_EQ(r.left, c.out.left) << c.in.left;
        EXPECT_EQ(r.top, c.out.top) << c.in.left;
        EXPECT_EQ(r.right, c.out.right) << c.in.left;
        EXPECT_EQ(r.bottom, c.out.bottom) << c.in.left;
    }
    EXPECT_TRUE(rects_meet({100, 100, 500, 400}, screen));
    // Overlaps the screen by 10 x 24 pixels, which is enough. The next rectangle starts at 1280,
    // the exclusive right edge, so it only touches and does not meet the screen.
    EXPECT_TRUE(rects_meet({1270, 1000, 1500, 1100}, screen));
    EXPECT_FALSE(rects_meet({1280, 0, 1500, 100}, screen));
    EXPECT_FALSE(rects_meet({65000, 65000, 65300, 65200}, screen));
}

// ---- Shutdown ----

std::vector<std::string> shutdown_log;
// The indices that the destroy step reports as present. It lives outside the test, like the log,
// because the step functions below capture nothing.
std::vector<int> open_windows;

// The expected order of the windows is 2, 1, 4, 3, 5 and last the main window, 0. For a window
// that the destroy step finds, the sequence makes no save call of its own; for one that is not
// there it calls save, which marks it closed. The settings file must come after the main window's
// save, since it contains that rectangle.
TEST_F(MainWindowRules, ShutdownClosesEverythingInOrderThenSavesAndEndsTheLoop) {
    TempCurrentDirectory dir("mainwin");
    shutdown_log.clear();
    open_windows = {WIN_DISASM, WIN_MEM};
    ShutdownSteps steps{
        [] {
            shutdown_log.push_back("dialogs");
            EXPECT_FALSE(exists("zentrix.ini"));
        },
        [](int index) {
            for (int w : open_windows)
                if (w == index) {
                    shutdown_log.push_back("destroy " + std::to_string(index));
                    return true;
                }
            return false;
        },
        [](int index) {
            shutdown_log.push_back("save " + std::to_string(index));
            record_window_place(index, index == WIN_MAIN, {5, 6, 105, 106});
        },
    };
    window_places[WIN_REG].open = true;  // closed now: marked closed
    // The three flags start out opposite to what the shutdown must leave, so that each change
    // shows.
    halt_state = 1;
    quit_requested = run_permission = false;
    shutdown_sequence(steps);
    EXPECT_EQ(shutdown_log, (std::vector<std::string>{"dialogs", "save 2", "destroy 1", "save 4", "destroy 3",
                                                      "save 5", "save 0"}));
    EXPECT_TRUE(run_permission);
    EXPECT_EQ(halt_state, 0);
    EXPECT_TRUE(quit_requested);
    EXPECT_FALSE(window_places[WIN_REG].open);

    std::ifstream f("zentrix.ini");
    std::string text((std::istreambuf_iterator<char>(f)), {});
    EXPECT_NE(text.find("MainOpen=Yes\nMainLeft=5\nMainTop=6\nMainRight=105\nMainBottom=106\nMainMulti=1\n"),
              std::string::npos);
    EXPECT_NE(text.find("RegOpen=No\n"), std::string::npos);
    EXPECT_NE(text.find("Symbols=On\n"), std::string::npos);
    quit_requested = false;
    run_permission = false;
}

}  // namespace

// ---- History and movies ----

TEST_F(MainWindowRules, BackspaceRewindsOnlyARunningMachineWithAHistory) {
    // Rewinding needs a history and a machine not stopped in the debugger. The key is a hold, not
    // a toggle: repeats keep the flag set and the key-up clears it.
    rewind_held = false;
    EXPECT_FALSE(handle_key(PcKey::BACKSPACE, true));
    EXPECT_FALSE(rewind_held);  // no history
    history_start();
    handle_key(PcKey::BACKSPACE, true);
    EXPECT_TRUE(rewind_held);
    handle_key(PcKey::BACKSPACE, true);  // the key's repeats
    EXPECT_TRUE(rewind_held);
    handle_key(PcKey::BACKSPACE, false);
    EXPECT_FALSE(rewind_held);
    break_flag = true;  // stopped in the debugger: the debugger's Step Back is for that
    handle_key(PcKey::BACKSPACE, true);
    EXPECT_FALSE(rewind_held);
    break_flag = false;
    history_stop();
}

TEST_F(MainWindowRules, HistoryOnAndOffStartAndStopIt) {
    change_history(true);
    EXPECT_TRUE(history_switch);
    EXPECT_TRUE(history_active);
    change_history(false);
    EXPECT_FALSE(history_switch);
    EXPECT_FALSE(history_active);
    // change_history(false) has left the setting off, so it is put back on here.
    history_switch = true;
}

TEST_F(MainWindowRules, StopRecordingIsGreyedExactlyWhileThereIsNothingToStop) {
    TempCurrentDirectory dir("zentrix_stop_item_");
    EXPECT_EQ(stop_recording_state().id, ID_FILE_STOP_RECORDING);
    EXPECT_TRUE(stop_recording_state().grayed);
    record_movie_command("now.zxm");  // at a position: it starts at once
    ASSERT_TRUE(movie_recording());
    EXPECT_FALSE(stop_recording_state().grayed);
    stop_recording_command();
    EXPECT_TRUE(stop_recording_state().grayed);
    EXPECT_TRUE(exists("now.zxm"));

    // Asked for inside a housekeeping point, a recording waits for the next position.
    input_site = SITE_LINE;
    // The request is only pending now: movie_recording is false, but the menu item must already be
    // usable so that the wait can be called off.
    record_movie_command("later.zxm");
    EXPECT_FALSE(movie_recording());
    EXPECT_FALSE(stop_recording_state().grayed);
    stop_recording_command();  // before it began: it never does
    EXPECT_TRUE(stop_recording_state().grayed);
    // This is where a pending recording would begin. After the cancel it must start nothing,
    // whereas the same call after the next request does start one.
    attend_position();
    EXPECT_FALSE(movie_recording());
    record_movie_command("later.zxm");
    attend_position();
    EXPECT_TRUE(movie_recording());
    EXPECT_FALSE(stop_recording_state().grayed);
    input_site = SITE_STEP;
    stop_recording_command();
    EXPECT_TRUE(stop_recording_state().grayed);
    EXPECT_TRUE(exists("later.zxm"));
    EXPECT_TRUE(fake.boxes.empty());
}

TEST_F(MainWindowRules, MovieCommandsRecordPlayAndNameTheFileAndReasonOfAFailure) {
    TempCurrentDirectory dir("zentrix_movie_commands_");
    record_movie_command("m.zxm");
    EXPECT_TRUE(movie_recording());
    stop_recording_command();
    EXPECT_FALSE(movie_recording());
    EXPECT_TRUE(fake.boxes.empty());
    play_movie_command("m.zxm");
    EXPECT_TRUE(fake.boxes.empty());
    movie_stop_playing();
    std::FILE* f = std::fopen("bad.zxm", "wb");
    std::fputs("not a movie", f);
    std::fclose(f);
    play_movie_command("bad.zxm");
    ASSERT_EQ(fake.boxes.size(), 1u);
    EXPECT_EQ(fake.boxes[0].caption, "Error");
    EXPECT_EQ(fake.boxes[0].text, "Couldn't play movie \"bad.zxm\": it is not a Zentrix movie.");
    EXPECT_FALSE(movie_playing());
    // A movie that cannot be written.
    record_movie_command("no/such/folder/m.zxm");
    // The box count is checked only after both calls, so the test does not settle which of them
    // reports the failed write.
    stop_recording_command();
    ASSERT_EQ(fake.boxes.size(), 2u);
    EXPECT_EQ(fake.boxes[1].text, "Couldn't write the movie file.");
}
