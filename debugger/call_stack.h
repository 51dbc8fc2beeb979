// The call stack of the console program: a frame for every CALL, CALS and interrupt
// entry, closed by the RET or IRET that pops its return address. Stack tricks do not
// corrupt it: a return that matches no open frame (a RET used as a jump) closes none, one
// that matches an outer frame closes every frame down to that one, and a frame whose
// stack area is popped by other means (POP, POPW, a write of SPH or SPL) is closed when
// the stack pointer rises past it. A reset, a loaded state and a change of the stack mode
// close every frame.
//
// The frames are kept while the debugger follows the program (watch_active), which each
// of its users asks for on its own: the call stack's viewers, the profiler, the code/data
// log. Only then do the CPU's reports arrive; what ran before is not known.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

struct CallFrame {
    uint16_t function;   // the entry address: the call's target, or the handler's
    uint16_t call_site;  // the CALL or CALS, or the pc the interrupt came at
    uint16_t sp;         // the stack pointer after the push (16 bits, or 00h-FFh)
    uint16_t return_at;  // where the return address lies: sp, or sp + 1 past PS1
    int8_t interrupt;    // the source of an interrupt entry, -1 for a call
    uintptr_t code;      // host address of the entry byte: the function's identity
    // The profiler's bookkeeping (debugger/profile_data.h).
    uint32_t level;      // interrupt frames at or below this one
    uint32_t node;       // its node of the profile, or NO_PROFILE_NODE
    uint64_t start;      // its level's own time at its start or at the profile's last resume
    uint64_t entered;    // an interrupt frame's machine time then
    uint64_t carried;    // cycles of its call before the profile's last resume
    bool partial;        // opened before the profile started: its whole call is not known
};

// Who wants the debugger to follow the program; watch_active is set while anyone does.
enum FollowUser : uint8_t { FOLLOW_CALL_STACK = 1, FOLLOW_PROFILER = 2, FOLLOW_LOG = 4 };
void follow_program(FollowUser user, bool on);
bool following(FollowUser user);
// The machine's hooks for the reports below: the reports while the call stack's viewers or
// the profiler follow the program, nothing else (the log alone wants only the marks).
// attach_debugger takes them, and follow_program whenever that changes.
void take_call_reports();

// A frame stack deeper than this has wrapped around its stack space: it starts anew.
constexpr std::size_t MAX_CALL_FRAMES = 32768;

// The open frames, outermost first: a stack of fixed room, so that a call costs no
// allocation and no test of capacity beyond the depth's.
class CallFrames {
public:
    bool empty() const { return depth_ == 0; }
    std::size_t size() const { return depth_; }
    const CallFrame* begin() const { return store_; }
    const CallFrame* end() const { return store_ + depth_; }
    std::reverse_iterator<const CallFrame*> rbegin() const { return std::reverse_iterator<const CallFrame*>(end()); }
    std::reverse_iterator<const CallFrame*> rend() const { return std::reverse_iterator<const CallFrame*>(begin()); }
    const CallFrame& operator[](std::size_t i) const { return store_[i]; }
    const CallFrame& back() const { return store_[depth_ - 1]; }
    CallFrame* begin() { return store_; }
    CallFrame* end() { return store_ + depth_; }
    CallFrame& operator[](std::size_t i) { return store_[i]; }
    CallFrame& back() { return store_[depth_ - 1]; }
    // A new innermost frame, its fields unset; there must be room (size() < MAX_CALL_FRAMES).
    CallFrame& push() { return store_[depth_++]; }
    void pop_back() { --depth_; }
    void clear() { depth_ = 0; }

private:
    CallFrame store_[MAX_CALL_FRAMES];
    std::size_t depth_ = 0;
};
const CallFrames& call_frames();
// Whether the CPU is halted as the frames see it.
bool call_stack_halted();
// The reports of the CPU (attach.cpp puts them into the machine's hooks).
void report_call_entered(uint16_t site, uint16_t target, uint16_t cycles);
void report_return_taken(bool from_interrupt, uint16_t cycles);
void report_stack_rose(uint16_t from, uint64_t time);
void report_interrupt_entered(int n, uint16_t from, uint64_t time);
void report_halt(bool halted, uint64_t time);
void report_restart(uint64_t before, uint64_t after);
// The history's checkpoints: the frames open at each are kept (while following), and a
// move back to one takes them back, as if they had been open all along; a checkpoint
// whose frames are not known (taken before the program was followed) leaves none open.
void report_checkpoint(uint64_t steps);
void report_rewound(uint64_t steps, uint64_t before, uint64_t after);

// The console's `bt`: the frames innermost first, as JSON
// {"frames": [{"function", "symbol", "call_site", "sp", "interrupt"}]} (addresses as
// numbers, symbol null where the entry has no name, interrupt the source's name or null)
// and as text, one line a frame.
std::string backtrace_json();
std::string backtrace_text();
// A frame's function named as the debugger names addresses: its symbol, else its
// address (for the call stack window).
std::string frame_function_name(const CallFrame& frame);
// The symbol of the function at host address code entered at logical address; "" when
// it has none.
std::string code_symbol(uintptr_t code, uint16_t address);
// The symbol key of the function at host address code entered at logical address: the
// physical address of a byte of the ROM space (BRAM's windows at their physical
// addresses), else the logical address, as find_symbol takes them.
uint32_t code_key(uintptr_t code, uint16_t address);
