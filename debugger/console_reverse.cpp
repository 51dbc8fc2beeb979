// The console's reverse commands on the machine's history: reverse-step, reverse-next,
// reverse-continue, reverse-finish, goto and history. Each answers with the stop the
// forward commands give, in the session's own count of steps and frames.
#include <string>

#include "core/history.h"
#include "core/loop.h"
#include "cpu/cpu.h"
#include "debugger/breakpoints.h"
#include "debugger/console.h"
#include "debugger/reverse.h"

namespace {

// Runs a move back and answers with where it stopped; the session's frame count follows
// the frames the history went back over (its step count follows the machine's by itself).
bool move(ConsoleCall& c, ReverseStop (*how)(uint64_t), uint64_t argument) {
    const uint64_t frames_before = frame_count, session_frames = console_frames();
    const ReverseStop stop = how(argument);
    if (!stop.ok) return c.fail_at(0, stop.error);
    const uint64_t back = frames_before >= frame_count ? frames_before - frame_count : 0;
    console_set_position(console_steps(), session_frames >= back ? session_frames - back : 0);
    uint32_t id = 0;
    if (stop.breakpoint >= 0 && static_cast<unsigned>(stop.breakpoint) < breakpoint_count)
        id = breakpoints[stop.breakpoint].id;
    c.answer_stop_at(stop.reason.c_str(), id);
    return true;
}

ReverseStop step_back(uint64_t n) { return reverse_step(n); }
ReverseStop next_back(uint64_t) { return reverse_next(); }
ReverseStop continue_back(uint64_t) { return reverse_continue(); }
ReverseStop finish_back(uint64_t) { return reverse_finish(); }
ReverseStop go_to(uint64_t steps) { return goto_steps(steps); }

bool cmd_reverse_step(ConsoleCall& c) {
    int64_t n = 1;
    if (c.has(1) && !c.number(1, 1, INT64_MAX, "a count of steps", &n)) return false;
    if (!c.no_more(2)) return false;
    return move(c, step_back, static_cast<uint64_t>(n));
}

bool cmd_reverse_next(ConsoleCall& c) { return c.no_more(1) && move(c, next_back, 0); }
bool cmd_reverse_continue(ConsoleCall& c) { return c.no_more(1) && move(c, continue_back, 0); }
bool cmd_reverse_finish(ConsoleCall& c) { return c.no_more(1) && move(c, finish_back, 0); }

// goto STEPS counts as the session's `steps` do.
bool cmd_goto(ConsoleCall& c) {
    if (!c.has(1)) return c.fail("a steps count is missing", static_cast<int>(c.line().size()) + 1);
    int64_t steps = 0;
    if (!c.number(1, 0, INT64_MAX, "a steps count", &steps) || !c.no_more(2)) return false;
    const uint64_t base = cpu_steps() - console_steps();
    return move(c, go_to, base + static_cast<uint64_t>(steps));
}

// The history's reach in the session's steps: {"first", "last", "frames", "bytes"} (a
// history older than the session starts at a negative step).
bool cmd_history(ConsoleCall& c) {
    if (!c.no_more(1)) return false;
    const HistoryInfo info = history_info();
    if (!info.active || info.checkpoints == 0) return c.fail_at(0, "no history");
    const int64_t base = static_cast<int64_t>(cpu_steps() - console_steps());
    const int64_t first = static_cast<int64_t>(info.first) - base, last = static_cast<int64_t>(info.last) - base;
    c.json().key("first").value(first).key("last").value(last);
    c.json().key("frames").value(info.frames).key("bytes").value(info.bytes);
    c.say("history: steps " + std::to_string(first) + " to " + std::to_string(last) + ", " +
          std::to_string(info.frames) + " frames, " + std::to_string(info.bytes) + " bytes");
    return true;
}

const ConsoleCommand reverse_commands[] = {
    {"reverse-step", "rs", cmd_reverse_step, "reverse-step [N]", "go back N steps (default 1)"},
    {"reverse-next", "rn", cmd_reverse_next, "reverse-next", "go back one step, over a call"},
    {"reverse-continue", "rc", cmd_reverse_continue, "reverse-continue",
     "go back to the latest point a breakpoint or watchpoint would have stopped"},
    {"reverse-finish", nullptr, cmd_reverse_finish, "reverse-finish", "go back to the call of the current function"},
    {"goto", nullptr, cmd_goto, "goto STEPS", "go to a steps count inside the history"},
    {"history", nullptr, cmd_history, "history", "the history's first and last steps, frames and bytes"},
};

}  // namespace

void console_reverse_commands() {
    console_add_commands(reverse_commands, sizeof reverse_commands / sizeof reverse_commands[0]);
}
