#include "debugger/call_stack.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <vector>

#include "core/debug_hooks.h"
#include "core/history.h"
#include "core/interrupts.h"
#include "core/loop.h"
#include "core/machine.h"
#include "cpu/cpu.h"
#include "debugger/format.h"
#include "debugger/profile_data.h"
#include "debugger/symbols.h"

ProfileState profile;

namespace {

CallFrames frames;
uint8_t watch_users;
bool calls_followed;  // someone follows the calls: the reports keep the frames
bool halted;

// The frames open at each of the history's checkpoints since the program has been
// followed, by step, the earliest first.
struct Kept {
    uint64_t steps;
    std::vector<CallFrame> frames;
};
std::deque<Kept> kept;

// The children of the profile's nodes by (parent, host address of the entry).
struct ChildKey {
    uint32_t parent;
    uintptr_t code;
    bool operator==(const ChildKey& o) const { return parent == o.parent && code == o.code; }
};
struct ChildHash {
    std::size_t operator()(const ChildKey& k) const {
        return std::hash<uintptr_t>()(k.code) ^ (static_cast<std::size_t>(k.parent) * 0x9E3779B97F4A7C15ull);
    }
};
std::unordered_map<ChildKey, uint32_t, ChildHash> children;

uintptr_t code_of(uint16_t a) { return read_bases[a >> 12] + a; }
uint32_t current_level() { return frames.empty() ? 0 : frames.back().level; }
uint32_t parent_node() { return frames.empty() ? TOP_NODE : frames.back().node; }
uint64_t since(uint64_t t, uint64_t start) { return t > start ? t - start : 0; }

// Level L's own time at machine time t (profile_data.h).
ZX_ALWAYS_INLINE uint64_t own_time(uint32_t level, uint64_t t) { return t - profile.away[level]; }

// The child of parent at code: the one reached last from it, or looked up.
ZX_ALWAYS_INLINE uint32_t child_node(uint32_t parent, uintptr_t code, uint16_t address) {
    const ProfileNode& p = profile.nodes[parent];
    if (ZX_LIKELY(p.last_child_code == code && p.last_child != NO_PROFILE_NODE)) return p.last_child;
    return profile_child(parent, code, address);
}

void reset_nodes() {
    // A level for every frame that can be open.
    profile.away.assign(MAX_CALL_FRAMES + 1, 0);
    profile.nodes.assign(ROOT_NODES, ProfileNode{0, 0, NO_PROFILE_NODE, 0, 0, std::numeric_limits<uint64_t>::max(), 0,
                                                 0, NO_PROFILE_NODE});
    children.clear();
    profile.profiled = 0;
}

// The profile of a frame whose call begins at time t (frames open before the profile
// began get theirs from profile_open_frames).
ZX_ALWAYS_INLINE void open_profiled(CallFrame& f, uint32_t parent, uint64_t t) {
    f.node = child_node(parent, f.code, f.function);
    ++profile.nodes[f.node].calls;
    if (f.interrupt >= 0) ++profile.nodes[parent].calls;
    f.start = own_time(f.level, t);
    f.entered = t;
    f.carried = 0;
    f.partial = false;
}

ZX_ALWAYS_INLINE void count_whole(ProfileNode& n, uint64_t whole) {
    if (whole < n.min) n.min = whole;
    if (whole > n.max) n.max = whole;
}

void end_halt(uint64_t t) {
    if (!halted) return;
    halted = false;
    if (!profile.on) return;
    const uint64_t d = since(t, profile.halt_start);
    ProfileNode& n = profile.nodes[HALT_NODE];
    n.inclusive += d;
    // A halt that began before the profile or its last report is only partly known.
    count_whole(n, profile.halt_carried + d);
    profile.halt_carried = 0;
    profile.away[profile.halt_level] += d;
}

ZX_ALWAYS_INLINE void close_innermost(uint64_t t) {
    CallFrame& f = frames.back();
    if (profile.on && f.node != NO_PROFILE_NODE) {
        const uint64_t part = since(own_time(f.level, t), f.start);
        ProfileNode& n = profile.nodes[f.node];
        n.inclusive += part;
        if (!f.partial) count_whole(n, f.carried + part);
        if (ZX_UNLIKELY(f.interrupt >= 0)) {
            if (!f.partial) count_whole(profile.nodes[interrupt_root(f.interrupt)], f.carried + part);
            // The interrupt's whole time was away from the level it interrupted.
            profile.away[f.level - 1] += since(t, f.entered);
        }
    }
    frames.pop_back();
}

// Every frame, at a restart or when the stack has wrapped: their cycles until t count, but
// none of their calls ended, so none counts as a whole call.
void close_all(uint64_t t) {
    for (CallFrame& f : frames) f.partial = true;
    while (!frames.empty()) close_innermost(t);
}

// Frames whose area lies between the stack pointer's old place `from` and its place now
// are closed, innermost first, when it moved up (by less than half the stack's space: a
// larger step up is a step down that wrapped).
void close_passed(uint16_t from, uint64_t t) {
    if (frames.empty()) return;
    const unsigned space = stack_mode16() ? 0x10000u : 0x100u, mask = space - 1;
    const unsigned up = (stack_top() - from) & mask;
    if (up == 0 || up >= space / 2) return;
    while (!frames.empty()) {
        const CallFrame& f = frames.back();
        const unsigned top = (f.return_at + 2u) & mask;  // the first byte above its frame
        if (((top - from - 1u) & mask) >= up) break;
        close_innermost(t);
    }
}

// Opens a frame for function at level (a call's, or an interrupt's when interrupt >= 0),
// whose entry byte is at host address code.
ZX_ALWAYS_INLINE void push_frame(uint16_t function, uintptr_t code, uint16_t site, uint16_t sp, uint16_t return_at,
                                 int interrupt, uint32_t level, uint64_t t) {
    if (ZX_UNLIKELY(frames.size() >= MAX_CALL_FRAMES)) close_all(t);
    const uint32_t parent = interrupt >= 0 ? interrupt_root(interrupt) : parent_node();
    CallFrame& f = frames.push();
    f.function = function;
    f.call_site = site;
    f.sp = sp;
    f.return_at = return_at;
    f.interrupt = static_cast<int8_t>(interrupt);
    f.code = code;
    f.level = level;
    f.node = NO_PROFILE_NODE;
    if (profile.on) open_profiled(f, parent, t);
}

// The last call, while nothing else has happened since: most calls of a run are of small
// functions that return before they call, pop, halt or are interrupted, and such
// a call and its RET are counted together, without a frame. Anything else that happens
// (a call, a rise of the stack pointer, an interrupt, a halt, a checkpoint, a restart),
// and anything that looks at the frames or the profile, opens its frame first (settle).
struct PendingCall {
    bool open = false;
    uint16_t site, target, return_at;
    uintptr_t code;
    uint64_t time;
};
PendingCall pending;

ZX_NOINLINE void open_pending() {
    pending.open = false;
    push_frame(pending.target, pending.code, pending.site, pending.return_at, pending.return_at, -1, current_level(),
               pending.time);
}
ZX_ALWAYS_INLINE void settle() {
    if (ZX_UNLIKELY(pending.open)) open_pending();
}

// The profile's nodes of the open frames, which it knows from now on only: their calls
// are not counted, nor the cycles of their calls before now.
void profile_open_frames() {
    for (std::size_t i = 0; i < frames.size(); ++i) {
        CallFrame& f = frames[i];
        const uint32_t parent =
            f.interrupt >= 0 ? interrupt_root(f.interrupt) : (i == 0 ? TOP_NODE : frames[i - 1].node);
        f.node = profile_child(parent, f.code, f.function);
        f.carried = 0;
        f.partial = true;
    }
}

}  // namespace

uint32_t profile_child(uint32_t parent, uintptr_t code, uint16_t address) {
    {
        const ProfileNode& p = profile.nodes[parent];
        if (p.last_child != NO_PROFILE_NODE && p.last_child_code == code) return p.last_child;
    }
    auto found = children.find(ChildKey{parent, code});
    uint32_t id;
    if (found != children.end()) {
        id = found->second;
    } else {
        id = static_cast<uint32_t>(profile.nodes.size());
        profile.nodes.push_back(
            ProfileNode{code, address, parent, 0, 0, std::numeric_limits<uint64_t>::max(), 0, 0, NO_PROFILE_NODE});
        children.emplace(ChildKey{parent, code}, id);
    }
    profile.nodes[parent].last_child_code = code;
    profile.nodes[parent].last_child = id;
    return id;
}

void profile_pause(uint64_t t) {
    settle();
    if (!profile.on) return;
    // The halt first: its time is away from the frames of its level.
    if (halted) {
        const uint64_t d = since(t, profile.halt_start);
        profile.nodes[HALT_NODE].inclusive += d;
        profile.halt_carried += d;
        profile.away[profile.halt_level] += d;
    }
    // Innermost first: an interrupt's time is away from the level below before that
    // level's frames are counted.
    for (std::size_t i = frames.size(); i-- > 0;) {
        CallFrame& f = frames[i];
        const uint64_t part = since(own_time(f.level, t), f.start);
        profile.nodes[f.node].inclusive += part;
        f.carried += part;
        if (f.interrupt >= 0) profile.away[f.level - 1] += since(t, f.entered);
    }
    profile.profiled += since(t, profile.resumed);
}

void profile_resume(uint64_t t) {
    settle();
    if (!profile.on) return;
    profile.resumed = t;
    for (CallFrame& f : frames) {
        f.start = own_time(f.level, t);
        f.entered = t;
    }
    profile.halt_start = t;
}

// ---- Who watches ----

void follow_program(FollowUser user, bool on) {
    const uint8_t before = watch_users;
    watch_users = static_cast<uint8_t>(on ? watch_users | user : watch_users & ~user);
    // The frames are kept while the call stack's viewers or the profiler follow; the log
    // alone needs only the marks.
    const bool calls_before = calls_followed;
    calls_followed = (watch_users & (FOLLOW_CALL_STACK | FOLLOW_PROFILER)) != 0;
    if (calls_followed != calls_before) {
        pending.open = false;
        frames.clear();
        kept.clear();
        halted = halt_state != 0;
        take_call_reports();
    }
    if ((before != 0) == (watch_users != 0)) return;
    stack_moved = false;
    watch_active = watch_users != 0;
    update_step_hooks();
}

bool following(FollowUser user) { return (watch_users & user) != 0; }

void take_call_reports() {
    const bool on = calls_followed;
    const DebuggerHooks& none = no_debugger_hooks;
    debugger_hooks.call = on ? report_call_entered : none.call;
    debugger_hooks.ret = on ? report_return_taken : none.ret;
    debugger_hooks.stack_rose = on ? report_stack_rose : none.stack_rose;
    debugger_hooks.interrupt = on ? report_interrupt_entered : none.interrupt;
    void (*const halt)(bool, uint64_t) = report_halt;  // not the CPU's template of that name
    debugger_hooks.halt = on ? halt : none.halt;
    debugger_hooks.restart = on ? report_restart : none.restart;
    debugger_hooks.checkpoint = on ? report_checkpoint : none.checkpoint;
    debugger_hooks.rewound = on ? report_rewound : none.rewound;
}

const CallFrames& call_frames() {
    settle();
    return frames;
}
bool call_stack_halted() { return halted; }

// ---- The profile's start and stop (profiler.cpp) ----

void profile_start_at(uint64_t t) {
    settle();
    if (profile.on) return;
    if (profile.nodes.empty()) reset_nodes();
    profile.on = true;
    // The frames open now are known only from here on: their calls are not counted.
    profile_open_frames();
    profile.halt_level = current_level();
    profile.halt_carried = 0;
    profile_resume(t);
}

void profile_stop_at(uint64_t t) {
    if (!profile.on) return;
    profile_pause(t);
    profile.on = false;
}

void profile_clear_at(uint64_t t) {
    const bool was_on = profile.on;
    profile_stop_at(t);
    reset_nodes();
    if (was_on) profile_start_at(t);
    else profile.nodes.clear();  // nothing to report until the next start
}

// ---- The CPU's reports ----

namespace {
// Any return but the common one (from the innermost call, by RET, while the stack pointer
// passes no other frame).
ZX_NOINLINE void return_taken(uint16_t return_at, bool from_interrupt, uint64_t time) {
    settle();
    if (ZX_LIKELY(!frames.empty() && frames.back().return_at == return_at)) {
        close_innermost(time);  // from the innermost call
    } else {
        for (std::size_t i = frames.size(); i-- > 0;) {
            if (frames[i].return_at != return_at) continue;
            while (frames.size() > i) close_innermost(time);
            break;
        }
    }
    if (frames.empty()) return;
    // The pointer before the return: at the return address, or at PS1 below it.
    close_passed(from_interrupt ? stack_above(return_at, 0xFFFFu) : return_at, time);
}

// Whether a RET from return_at, the pointer rising to return_at + 2, passes the area of
// the open frame f: its return address at return_at - 1 or return_at (mod 100h, which the
// 8-bit stack wraps at; a 16-bit stack only takes the long way more often).
ZX_ALWAYS_INLINE bool passes(const CallFrame& f, uint16_t return_at) {
    return ((f.return_at + 1u - return_at) & 0xFFu) <= 1;
}

// The pending call's RET: one whole call of its function, from the caller's node.
ZX_ALWAYS_INLINE void count_pending_call(uint64_t time) {
    ProfileNode& n = profile.nodes[child_node(parent_node(), pending.code, pending.target)];
    const uint64_t whole = since(time, pending.time);
    ++n.calls;
    n.inclusive += whole;
    count_whole(n, whole);
}
}  // namespace

// A call waits as the pending one (the one before it, if still pending, opens its frame:
// this call is inside it); its RET counts it whole. A RET of an open frame takes the short
// way while it is the innermost frame's, by RET, and passes no other frame.
void report_call_entered(uint16_t site, uint16_t target, uint16_t cycles) {
    const uint64_t time = machine_time(cycles);
    const uint16_t return_at = stack_top();
    settle();
    pending.site = site;
    pending.target = target;
    pending.return_at = return_at;
    pending.code = code_of(target);
    pending.time = time;
    pending.open = true;
}

void report_return_taken(bool from_interrupt, uint16_t cycles) {
    const uint64_t time = machine_time(cycles);
    const uint16_t return_at = stack_above(stack_top(), 0xFFFEu);  // the pop went past it
    if (ZX_UNLIKELY(from_interrupt)) return return_taken(return_at, true, time);
    if (pending.open) {
        if (ZX_UNLIKELY(pending.return_at != return_at || (!frames.empty() && passes(frames.back(), return_at))))
            return return_taken(return_at, false, time);
        pending.open = false;
        if (profile.on) count_pending_call(time);
        return;
    }
    if (ZX_UNLIKELY(frames.empty())) return return_taken(return_at, false, time);
    const CallFrame& f = frames.back();
    if (ZX_UNLIKELY(f.return_at != return_at || f.interrupt >= 0)) return return_taken(return_at, false, time);
    if (frames.size() > 1 && ZX_UNLIKELY(passes(frames[frames.size() - 2], return_at)))
        return return_taken(return_at, false, time);
    close_innermost(time);
}

void report_interrupt_entered(int n, uint16_t from, uint64_t time) {
    settle();
    const uint16_t sp = stack_top();
    push_frame(pc, code_of(pc), from, sp, stack_above(sp, 1), n, current_level() + 1, time);
}

void report_stack_rose(uint16_t from, uint64_t time) {
    settle();
    close_passed(from, time);
}

void report_halt(bool now_halted, uint64_t time) {
    settle();
    if (!now_halted) {
        end_halt(time);
        return;
    }
    if (halted) return;
    halted = true;
    if (!profile.on) return;
    ++profile.nodes[HALT_NODE].calls;
    profile.halt_start = time;
    profile.halt_level = current_level();
}

void report_checkpoint(uint64_t steps) {
    settle();
    // A checkpoint at or before a kept one starts a new future: the old one is gone.
    while (!kept.empty() && kept.back().steps >= steps) kept.pop_back();
    // The history drops its oldest checkpoints; keep no more than it holds.
    const std::size_t held = history_checkpoint_count();
    const uint64_t oldest = held ? history_checkpoint_steps(0) : steps;
    while (!kept.empty() && kept.front().steps < oldest) kept.pop_front();
    kept.push_back({steps, std::vector<CallFrame>(frames.begin(), frames.end())});
}

void report_rewound(uint64_t steps, uint64_t before, uint64_t after) {
    report_restart(before, after);
    const auto at = std::find_if(kept.begin(), kept.end(), [steps](const Kept& k) { return k.steps == steps; });
    if (at == kept.end()) return;
    // The frames as they were, known from now on only (their calls were counted when
    // they began).
    profile_pause(after);
    for (const CallFrame& f : at->frames) {
        frames.push() = f;
        frames.back().node = NO_PROFILE_NODE;
    }
    if (profile.on) profile_open_frames();
    if (halted) profile.halt_level = current_level();
    profile_resume(after);
}

void report_restart(uint64_t before, uint64_t after) {
    settle();
    end_halt(before);
    halted = halt_state != 0;
    close_all(before);
    profile_pause(before);
    profile_resume(after);
}

// ---- Names and answers ----

uint32_t code_key(uintptr_t code, uint16_t address) {
    const auto inside = [code](const uint8_t* base, std::size_t size) {
        const uintptr_t b = reinterpret_cast<uintptr_t>(base);
        return base && code >= b && code < b + size;
    };
    const auto offset = [code](const uint8_t* base) { return static_cast<uint32_t>(code - reinterpret_cast<uintptr_t>(base)); };
    if (inside(EXTERNAL_ROM, EXTERNAL_ROM_SIZE)) return offset(EXTERNAL_ROM);
    // BRAM's windows are banks FEh and FFh.
    if (inside(BRAM_OTHER, BRAM_OTHER_SIZE)) return 0x1FC000u + (offset(BRAM_OTHER) & 0x1FFFu);
    if (inside(BRAM, BRAM_SIZE)) return 0x1FE000u + (offset(BRAM) & 0x1FFFu);
    return address;
}

std::string code_symbol(uintptr_t code, uint16_t address) {
    char name[SYMBOL_NAME_SIZE];
    if (!find_symbol(code_key(code, address), name)) return "";
    return name;
}

std::string frame_function_name(const CallFrame& frame) {
    std::string name = code_symbol(frame.code, frame.function);
    if (!name.empty()) return name;
    char text[12];
    return format_word(text, frame.function);
}

std::string backtrace_json() {
    settle();
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t i = frames.size(); i-- > 0;) {
        const CallFrame& f = frames[i];
        const std::string symbol = code_symbol(f.code, f.function);
        list.push_back({{"function", f.function},
                        {"symbol", symbol.empty() ? nlohmann::json() : nlohmann::json(symbol)},
                        {"call_site", f.call_site},
                        {"sp", f.sp},
                        {"interrupt", f.interrupt >= 0 ? nlohmann::json(interrupt_sources[f.interrupt].name)
                                                       : nlohmann::json()}});
    }
    return nlohmann::json{{"frames", list}}.dump();
}

std::string backtrace_text() {
    settle();
    if (frames.empty()) return watch_active ? "No call is open.\n" : "Calls are not followed.\n";
    std::string out;
    for (std::size_t i = frames.size(); i-- > 0;) {
        const CallFrame& f = frames[i];
        char site[12], sp[12], line[128];
        format_word(site, f.call_site);
        format_word(sp, f.sp);
        if (f.interrupt >= 0)
            std::snprintf(line, sizeof line, "#%-3zu %-16s INT %s at %s  SP %s\n", frames.size() - 1 - i,
                          frame_function_name(f).c_str(), interrupt_sources[f.interrupt].name, site, sp);
        else
            std::snprintf(line, sizeof line, "#%-3zu %-16s called from %s  SP %s\n", frames.size() - 1 - i,
                          frame_function_name(f).c_str(), site, sp);
        out += line;
    }
    return out;
}
