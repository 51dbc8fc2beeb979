// The profiler's counts, kept by the call stack as the reports arrive (call_stack.cpp)
// and turned into its reports by profiler.cpp.
//
// A node is a function reached by one path of calls from a root: [top] (the program
// outside any interrupt), [INT source] (one per interrupt source) and [halt]. A node
// counts its calls and the cycles of each call, inclusive of its callees but not of the
// interrupts taken meanwhile or the halts, which belong to their own roots. Its exclusive
// cycles are its inclusive ones less its children's, so the exclusive cycles of all nodes
// add up to the cycles profiled.
//
// Interrupt frames open levels: level 0 is [top], each open interrupt frame one more.
// away[L] counts the cycles, while profiling, during which level L was open but the CPU
// was halted there or ran a deeper level. The machine time less away[L] is level L's own
// time, which stands still while L waits: a call of level L lasted the growth of its
// level's own time.
#pragma once
#include <cstdint>
#include <vector>

constexpr uint32_t NO_PROFILE_NODE = 0xFFFFFFFFu;
// The roots: node 0 is [top], 1 + n is [INT n] for source n, 17 is [halt].
constexpr uint32_t TOP_NODE = 0;
constexpr uint32_t HALT_NODE = 17;
constexpr uint32_t ROOT_NODES = 18;
inline uint32_t interrupt_root(int n) { return 1u + static_cast<uint32_t>(n); }

struct ProfileNode {
    uintptr_t code;        // host address of the function's entry byte (0 for a root)
    uint16_t address;      // logical address of its first entry
    uint32_t parent;       // NO_PROFILE_NODE for a root
    uint64_t calls;        // calls entered while profiling
    uint64_t inclusive;    // cycles of its calls while profiling
    uint64_t min, max;     // of one whole call; min is UINT64_MAX while none ended
    uintptr_t last_child_code;  // the child reached last, looked up first
    uint32_t last_child;
};

struct ProfileState {
    bool on = false;
    uint64_t resumed = 0;    // machine time of the last start or resume
    uint64_t profiled = 0;   // cycles profiled before it
    std::vector<ProfileNode> nodes;
    std::vector<uint64_t> away;           // per level, see above (as many as frames can open)
    uint64_t halt_start = 0;              // while halted: when the halt began or resumed
    uint64_t halt_carried = 0;            // cycles of the halt before the last resume
    uint32_t halt_level = 0;
};
extern ProfileState profile;

// Stops the clock at time t (every open call and halt counted up to it) and starts it
// again at t: the profile's counts are then whole, as profiler.cpp reads them.
void profile_pause(uint64_t t);
void profile_resume(uint64_t t);
// The children of node parent are looked up by host address.
uint32_t profile_child(uint32_t parent, uintptr_t code, uint16_t address);
// The profile's switch at machine time t (call_stack.cpp keeps the frames it needs).
void profile_start_at(uint64_t t);
void profile_stop_at(uint64_t t);
void profile_clear_at(uint64_t t);
