// Breakpoints, watches, debug messages and run control. The switches the machine tests
// (the stop flag, the breakpoint count, the message preferences) are the machine's, in
// core/debug_hooks.h, which this header includes; the tests, the messages and the stop
// below are what attach_debugger puts into its hooks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/debug_hooks.h"
#include "core/machine.h"

// ---- Breakpoint table: at most 512 entries in insertion order, breakpoint_count of them ----
constexpr uint16_t MAX_BREAKPOINTS = 512;

// Type byte: bits 5-0 the kind, bit 6 a physical execution breakpoint, bit 7 disabled.
enum BreakpointType : uint8_t {
    BP_FAULT = 0x00,
    BP_EXEC = 0x01,
    BP_READ_MEM = 0x02,
    BP_WRITE_MEM = 0x03,
    BP_READ_VRAM = 0x04,
    BP_WRITE_VRAM = 0x05,
    BP_READ_REG = 0x06,
    BP_WRITE_REG = 0x07,
    BP_READ_BRAM = 0x08,
    BP_WRITE_BRAM = 0x09,
    BP_READ_PMEM = 0x0A,
    BP_WRITE_PMEM = 0x0B,
    BP_PHYSICAL = 0x40,
    BP_EXEC_PHYSICAL = 0x41,
    BP_DISABLED = 0x80,
    BP_KIND_MASK = 0x3F,
};
constexpr uint16_t BP_ANY_VALUE = 0xFFFF;

// A condition compiled from an expression (debugger/console_expr.h). An entry that has one
// fires only when it holds; it is tested only when the entry would fire otherwise.
struct BreakCondition;
void free_break_condition(BreakCondition* condition);

struct Breakpoint {
    uint32_t address;  // logical (low 16 bits), physical, register, video or BRAM offset
    uint8_t type;
    uint16_t value;    // BP_ANY_VALUE, or the byte that must be read or written
    uint32_t id = 0;    // its number (1, 2, ...); 0 for a temporary one of Step Over or the console
    uint32_t hits = 0;  // the times it fired (stopped the machine)
    BreakCondition* condition = nullptr;  // owned by the entry; none: it fires unconditionally
};
extern Breakpoint breakpoints[MAX_BREAKPOINTS];

// Ignored for type 0 and for an existing (type, address); dropped when the table is
// full. open_window opens the breakpoint window first; the debug windows are refreshed.
// Returns the new entry's index, or -1 when nothing was added. The entry has the next
// number, or id when one is given (the entries of one watch share it).
int add_breakpoint(uint32_t address, uint8_t type, uint16_t value, bool open_window, uint32_t id = 0);
// The index of the entry of exactly this type (disabled bit included) and address, or -1.
int find_breakpoint(uint8_t type, uint32_t address);
// "Bad index while removing bp" for an index not below the count.
void remove_breakpoint(unsigned index);
// Empties the table (and frees the entries' conditions).
void clear_breakpoints();
// The next breakpoint added is number 1 again (numbers are otherwise never given twice).
void restart_breakpoint_numbers();
// The first numbered entry that fired since this was last set to 0 (0: none), and its type.
extern uint32_t fired_breakpoint_id;
extern uint8_t fired_breakpoint_type;

// A temporary execution breakpoint (number 0) of a run to an address: placed unless an
// entry of that type and address is there already (true when it was placed), and taken
// away again by remove_temporary_breakpoint (only an entry of number 0 is removed).
bool place_temporary_breakpoint(uint32_t address, uint8_t type);
void remove_temporary_breakpoint(uint32_t address, uint8_t type);

// The data breakpoint a command file's "bp ADDR read|write" makes: prefix 0 (logical),
// 'p', 'v', 'b' or 'r' chooses the type; a working register (r: below 10h) becomes its
// internal RAM byte in the current window, which moves with PS0.
void data_breakpoint_for(char prefix, bool write, uint32_t* address, uint8_t* type);
// Removes the first execution breakpoint at a (logical) or at its physical address.
void remove_exec_breakpoint_at(uint16_t a);
// Kind 41h: is there an entry whose address is the physical address of address?
// Kind 01h: one whose address is address itself? (Any type of entry counts.)
bool has_exec_breakpoint(uint8_t kind, uint16_t address);

// The breakpoint window's texts: the address (24-bit for physical kinds, else an
// address operand) and the conditions ("(Disabled) ", kind text, "(any)" or the value).
void breakpoint_address_text(char* out, std::size_t size, const Breakpoint& bp);
void breakpoint_conditions_text(char* out, std::size_t size, const Breakpoint& bp);

// ---- Watch list: at most 512 entries in insertion order ----
constexpr uint16_t MAX_WATCHES = 512;
enum WatchType : uint8_t { WATCH_REG = 0, WATCH_LOGICAL = 1, WATCH_VRAM = 2, WATCH_PHYSICAL = 3, WATCH_BRAM = 4 };
struct Watch {
    uint32_t address;
    uint8_t type;
};
extern Watch watches[MAX_WATCHES];
extern uint16_t watch_count;

// Opens the watch window; a register above 127 or a video offset above 16383 is
// refused with a message box.
void add_watch(uint8_t type, uint32_t address);
// "Bad index while removing watch" for an index not below the count.
void remove_watch(unsigned index);
// The watch window's line for watch w ("R:", "L:", "V:[", "P:[" or "B:[" ...).
void watch_line_text(char* out, std::size_t size, const Watch& w);

// The machine's breakpoint tests: the first matching entry sets break_flag.
void test_exec_breakpoints();
void test_mem_read_breakpoints(uint16_t a, uint8_t v);
void test_mem_write_breakpoints(uint16_t a, uint8_t v);
void test_reg_read_breakpoints(uint8_t r, uint8_t v);
void test_reg_write_breakpoints(uint8_t r, uint8_t v);

// ---- Debug messages (the other preferences: core/debug_hooks.h) ----
extern bool mbox_nerom;  // "MBOXnerom": stored and shown only
// "Write to ROM address: " / "Illegal instruction at: " in a "Debug MBOX" box; the
// machine stops.
void show_debug_mbox(int kind, uint16_t a);
// That box's text ("" for another kind).
std::string debug_mbox_text(int kind, uint16_t a);

// ---- Run control (break_flag: core/debug_hooks.h) ----
extern bool run_permission;  // while clear, a stopped machine stays stopped

// The stop: the front end shows it (host_show_stop), then messages are pumped until the
// machine may run, sleeping between pumps until a message comes; a quit message ends the
// wait and sets quit_requested.
void wait_at_stop();

// The temporary execution breakpoint of Step Over. kind 1: physical address, 2: logical.
struct StepOverTarget {
    bool active;
    uint8_t kind;
    uint32_t address;
    bool added;  // the breakpoint was placed by Step Over (not one the user had set)
};
extern StepOverTarget step_over_target;

// The disassembly window's buttons.
void debugger_step();       // one instruction, then stop again
void debugger_step_over();  // over a call, or a backward branch or loop
void debugger_run();
void debugger_stop();
// Whether Step Over at pc runs to the next instruction rather than stepping; length, when
// given, receives the instruction's length. The displacement of a branch is read as the
// CPU reads it, with the memory-read breakpoint test.
bool step_over_wanted(uint8_t* length = nullptr);
// Step Over's run: the temporary breakpoint after the instruction of this length at pc,
// then Run.
void step_over_run(uint8_t length);
// Gives up a Step Over that has not arrived: its temporary breakpoint is taken away.
void cancel_step_over();
