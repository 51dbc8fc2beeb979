// Reverse execution: the console's reverse-step, reverse-next, reverse-continue,
// reverse-finish, goto and history commands, each a function that moves the machine
// through its history and answers with the stop the forward commands give.
#pragma once
#include <cstdint>
#include <string>

struct ReverseStop {
    bool ok = false;        // false: nothing moved (error says why)
    std::string error;
    uint16_t pc = 0;
    std::string reason;     // "step", "next", "finish", "breakpoint", "goto", "history"
    int breakpoint = -1;    // the execution breakpoint's index, -1 for none or a data one
    uint64_t steps = 0;
    uint64_t frame = 0;
};

// Back n steps (at the start of the history it stops there, reason "history").
ReverseStop reverse_step(uint64_t n = 1);
// Back one step, over a call: a call made from here and returned from is gone back over.
ReverseStop reverse_next();
// Back to the latest earlier point where a breakpoint, watchpoint or debug message would
// have stopped the machine; with none, to the start of the history (reason "history").
ReverseStop reverse_continue();
// Back to the CALL, CALS or interrupt entry that entered the current function.
ReverseStop reverse_finish();
// To an absolute steps count inside the history.
ReverseStop goto_steps(uint64_t steps);

// {"pc":"1234h","reason":"step","breakpoint":null,"steps":N,"frame":N}, or {"error":"..."}.
std::string reverse_stop_json(const ReverseStop& stop);
// {"first":N,"last":N,"frames":N,"bytes":N}, or {"error":"no history"}.
std::string history_json();
