/*
 * Parses the console's press, release, touch and untouch commands and carries them out through
 * console_button, touch_point and stylus_up in app/input. Each handler checks its words before it
 * changes any input, so a command that fails leaves the buttons and the stylus as they were. The
 * table at the end ties the handlers to their names and help text, and console_input_commands
 * hands it to the console.
 */
#include "app/console_input.h"

#include <cctype>
#include <iterator>
#include <string>
#include <vector>

#include "app/input.h"
#include "debugger/console.h"

namespace {

constexpr Button all_buttons[] = {Button::UP, Button::DOWN, Button::LEFT, Button::RIGHT, Button::F1, Button::F2,
                                  Button::F3, Button::F4,   Button::A,    Button::S,     Button::Z,  Button::X};

// The buttons the words from word 1 name, separated by commas or blanks.
bool buttons_named(ConsoleCall& c, std::vector<Button>* out) {
    for (std::size_t k = 1; c.has(k); ++k) {
        const std::string& text = c.word(k).text;
        std::size_t start = 0;
        // The test is <= so that an empty name after a trailing comma is still looked up and
        // refused. For "up,f1" start goes 0, 3, 6 and the loop ends, as 6 is past the size 5.
        while (start <= text.size()) {
            std::size_t comma = text.find(',', start);
            if (comma == std::string::npos) comma = text.size();
            std::string name = text.substr(start, comma - start);
            for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            const Button b = button_by_name(name.c_str());
            if (b == Button::NONE)
                return c.fail("unknown button '" + name + "' (up down left right f1 f2 f3 f4 a s z x)",
                              c.word(k).column() + static_cast<int>(start));
            out->push_back(b);
            start = comma + 1;
        }
    }
    return true;
}

bool cmd_press(ConsoleCall& c) {
    if (!c.has(1)) return c.fail("a button is missing", static_cast<int>(c.line().size()) + 1);
    std::vector<Button> buttons;
    if (!buttons_named(c, &buttons)) return false;
    for (Button b : buttons) console_button(b, true);
    return true;
}

bool cmd_release(ConsoleCall& c) {
    std::vector<Button> buttons;
    if (!buttons_named(c, &buttons)) return false;
    // With no words buttons_named succeeds with an empty list, which here stands for all twelve
    // buttons.
    if (!c.has(1)) buttons.assign(std::begin(all_buttons), std::end(all_buttons));
    for (Button b : buttons) console_button(b, false);
    return true;
}

bool cmd_touch(ConsoleCall& c) {
    if (!c.has(1)) return c.fail("COL,ROW is missing", static_cast<int>(c.line().size()) + 1);
    const ConsoleWord& w = c.word(1);
    // The comma is sought in the whole line, not just in word 1, so blanks may stand around it;
    // the row expression then runs to the end of the line.
    const std::size_t comma = c.line().find(',', w.begin);
    if (comma == std::string::npos) return c.fail_at(1, "the stylus takes COL,ROW");
    int64_t column, row;
    if (!c.value_in(w.begin, comma, &column) || !c.value_in(comma + 1, c.line().size(), &row)) return false;
    if (column < 0 || column > 12) return c.fail_at(1, "column " + std::to_string(column) + " outside 0-12");
    // The row starts one past the comma and columns count from 1, hence + 2: in "touch 3,12" the
    // comma is at index 7 and the message points at column 9. The ranges are checked here because
    // touch_point ignores a point outside the grid without a word.
    if (row < 0 || row > 9) return c.fail("row " + std::to_string(row) + " outside 0-9", static_cast<int>(comma) + 2);
    touch_point(static_cast<int>(column), static_cast<int>(row));
    return true;
}

bool cmd_untouch(ConsoleCall& c) {
    if (!c.no_more(1)) return false;
    stylus_up();
    return true;
}

const ConsoleCommand input_commands[] = {
    {"press", nullptr, cmd_press, "press KEY[,KEY...]", "hold buttons (up down left right f1 f2 f3 f4 a s z x)"},
    {"release", nullptr, cmd_release, "release [KEY...]", "let go of buttons, or of all"},
    {"touch", nullptr, cmd_touch, "touch COL,ROW", "the stylus on grid point COL (0-12), ROW (0-9)"},
    {"untouch", nullptr, cmd_untouch, "untouch", "lift the stylus"},
};

}  // namespace

void console_input_commands() { console_add_commands(input_commands, sizeof input_commands / sizeof input_commands[0]); }
