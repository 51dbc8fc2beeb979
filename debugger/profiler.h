// The profiler: per function (by its entry address, named by its symbol where it has
// one) the calls, the exclusive and inclusive cycles and the fewest and most cycles of one
// call, with a root of its own for each interrupt source's handlers ([INT TIMER 0]), the
// cycles of a halted CPU ([halt]) and the code outside any known call ([top]). An
// instruction's cycles belong to the function it runs in: a CALL's to the caller, a RET's
// to the function it returns from. The exclusive cycles of all entries add up exactly to
// the cycles the machine ran while profiling. The counts are kept by the call stack
// (debugger/call_stack.h), which the profiler watches while it runs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "debugger/console_answer.h"

bool profiling();
// From the machine's present time on (the frames open now count from here); Stop keeps
// the counts, Reset empties them (and goes on profiling if it was).
void profile_start();
void profile_stop();
void profile_reset();

struct ProfileRow {
    std::string name;   // "[top]", "[INT LCDC]", "[halt]", the symbol, or the address
    bool root;          // one of the roots, which have no address
    uint16_t address;   // the logical entry address (of its first call)
    uint32_t key;       // its physical address in the banked windows, else the logical one
    bool banked;        // the entry lies in the banked windows 1000h-9FFFh
    bool named;         // name is its symbol
    uint64_t calls, exclusive, inclusive;
    bool has_calls_ended;  // min and max are known
    uint64_t min, max;
};
struct ProfileReport {
    uint64_t total;  // cycles profiled: the sum of every row's exclusive cycles
    std::vector<ProfileRow> rows;  // by inclusive cycles, the most first
};
ProfileReport profile_report();

// The report as a text table, or as CSV (a header line, then one line a row).
std::string profile_table(const ProfileReport& report);
std::string profile_csv(const ProfileReport& report);
// Folded stacks, the common input of flame graph tools: "[top];main;draw 1234" a line,
// the exclusive cycles of each path of calls.
std::string profile_folded();
// Write them (CSV when the name ends in ".csv"); false when the file cannot be written.
bool write_profile(const char* name);
bool write_profile_folded(const char* name);

// The console's `profile` (the report: {"total", "functions": [{"address", "symbol",
// "calls", "exclusive", "inclusive", "min", "max"}]}) and `profile on|off|reset`.
ConsoleAnswer profile_answer(const std::string& argument);
