// Reverse execution on the history. Every command finds its target position by replaying
// stretches between checkpoints, newest first, watched position by position, and then
// seeks there; the replays are silent and leave breakpoints, watches and the trace as
// they were.
#include "debugger/reverse.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "core/debug_hooks.h"
#include "core/history.h"
#include "core/interrupts.h"
#include "core/loop.h"
#include "cpu/cpu.h"
#include "cpu/instruction_forms.h"
#include "debugger/breakpoints.h"
#include "debugger/debug_host.h"

namespace {

ReverseStop stop_here(const char* reason, int breakpoint = -1) {
    ReverseStop s;
    s.ok = true;
    s.pc = pc;
    s.reason = reason;
    s.breakpoint = breakpoint;
    s.steps = cpu_steps();
    s.frame = frame_count;
    host_refresh_debug_windows();
    return s;
}

ReverseStop failure(const char* text) {
    ReverseStop s;
    s.error = text;
    return s;
}

bool have_history() { return history_active && history_info().checkpoints > 0; }

// The latest checkpoint strictly before steps (or at it when it is the first).
std::size_t checkpoint_before(uint64_t steps) {
    std::size_t n = history_checkpoint_count();
    while (n > 1 && history_checkpoint_steps(n - 1) >= steps) --n;
    return n - 1;
}

ReverseStop seek_stop(uint64_t target, const char* reason, int breakpoint = -1) {
    if (!history_seek(target)) return failure("the history could not reach that step");
    return stop_here(reason, breakpoint);
}

// ---- Breakpoints while replaying: tests that only tell ----

// The execution breakpoint that matches pc, without the side effects of the real test
// (Step Over's own breakpoint is not taken away).
int exec_breakpoint_at_pc() {
    int32_t physical = -2;
    for (unsigned i = 0; i < breakpoint_count; ++i) {
        const Breakpoint& bp = breakpoints[i];
        if ((bp.type & (BP_KIND_MASK | BP_DISABLED)) != BP_EXEC) continue;
        if (bp.type & BP_PHYSICAL) {
            if (physical == -2) physical = logical_to_physical(pc);
            if (physical >= 0 && bp.address == static_cast<uint32_t>(physical)) return static_cast<int>(i);
        } else if ((bp.address & 0xFFFFu) == pc) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void no_wait() {}
void scan_exec() {}  // tested by the observer, which also wants the index
void stop_on_mbox(int, uint16_t) { break_flag = true; }
void no_trace() {}
void no_trace_interrupt(int) {}
void no_trace_uart(const char*, uint8_t, const char*) {}

// The debugger's hooks while a stretch is searched: the data tests as they are (they only
// set break_flag), messages that only stop, nothing waits or traces.
struct ScanHooks {
    DebuggerHooks saved = debugger_hooks;
    bool stop = break_flag;
    ScanHooks() {
        debugger_hooks.wait = no_wait;
        debugger_hooks.exec_bp = scan_exec;
        debugger_hooks.mbox = stop_on_mbox;
        debugger_hooks.trace_instruction = no_trace;
        debugger_hooks.trace_interrupt = no_trace_interrupt;
        debugger_hooks.trace_uart = no_trace_uart;
        debugger_hooks.trace_dma = no_trace;
        break_flag = false;
    }
    ~ScanHooks() {
        // The hooks taken, as they were (the call reports follow their own owners).
        debugger_hooks.wait = saved.wait;
        debugger_hooks.exec_bp = saved.exec_bp;
        debugger_hooks.mbox = saved.mbox;
        debugger_hooks.trace_instruction = saved.trace_instruction;
        debugger_hooks.trace_interrupt = saved.trace_interrupt;
        debugger_hooks.trace_uart = saved.trace_uart;
        debugger_hooks.trace_dma = saved.trace_dma;
        break_flag = stop;
    }
};

// Finds the latest position before `upper` at which the machine would have stopped.
struct StopFinder : RunObserver {
    uint64_t upper;
    bool found = false;
    uint64_t at_steps = 0;
    int breakpoint = -1;
    explicit StopFinder(uint64_t u) : upper(u) {}
    bool at(uint64_t, uint64_t last) override {
        if (last >= upper) return false;
        int bp = halt_state ? -1 : exec_breakpoint_at_pc();
        if (bp >= 0 || break_flag) {
            found = true;
            at_steps = last;
            breakpoint = bp;
            break_flag = false;
        }
        return true;
    }
};

// ---- Call depth while replaying ----

enum Kind { PLAIN, CALL, RETURN };

Kind instruction_kind() {
    const char* m = instruction_forms[page_byte(read_bases, pc)].mnemonic;
    if (std::strncmp(m, "CAL", 3) == 0) return CALL;
    if (std::strcmp(m, "RET") == 0 || std::strcmp(m, "IRET") == 0) return RETURN;
    return PLAIN;
}

// Runs of positions of one depth, relative to the stretch's start.
struct DepthRun {
    uint64_t first, last;
    int64_t depth;
};

struct DepthWatch : RunObserver {
    uint64_t upper;
    std::vector<DepthRun> runs;
    int64_t depth = 0;
    Kind kind = PLAIN;
    uint64_t entries = interrupt_entries;
    uint32_t illegal = illegal_instructions;
    bool started = false;
    explicit DepthWatch(uint64_t u) : upper(u) {}
    void add(uint64_t first, uint64_t last, int64_t d) {
        if (first > last) return;
        if (!runs.empty() && runs.back().depth == d && runs.back().last + 1 == first) runs.back().last = last;
        else runs.push_back({first, last, d});
    }
    bool at(uint64_t first, uint64_t last) override {
        if (started) {
            // The instruction stepped from the position before; an illegal one only enters NMI.
            if (illegal_instructions == illegal) depth += kind == CALL ? 1 : kind == RETURN ? -1 : 0;
            add(first, last - 1, depth);  // idle steps of a halt, before the housekeeping
            depth += static_cast<int64_t>(interrupt_entries - entries);
        }
        started = true;
        entries = interrupt_entries;
        illegal = illegal_instructions;
        if (last > upper) return false;
        add(last, last, depth);
        kind = halt_state ? PLAIN : instruction_kind();
        return last < upper;
    }
    int64_t depth_at(uint64_t s) const {
        for (const DepthRun& r : runs)
            if (s >= r.first && s <= r.last) return r.depth;
        return 0;
    }
};

// Searches the history back from now a stretch at a time: each stretch is run again from
// its checkpoint up to where the later one began (`upper`), and scan(upper) looks at it.
// The first stop scan gives ends the search; none in the whole history stops at its start.
template <typename Scan>
ReverseStop search_back(Scan scan) {
    if (!have_history()) return failure("no history to go back in");
    const uint64_t now = cpu_steps();
    if (now <= history_info().first) return stop_here("history");
    std::size_t i = checkpoint_before(now);
    uint64_t upper = now;
    for (;;) {
        if (!history_restore_checkpoint(i)) return failure("the history could not reach that step");
        if (std::optional<ReverseStop> stop = scan(upper)) return *stop;
        if (i == 0) return seek_stop(history_checkpoint_steps(0), "history");
        upper = history_checkpoint_steps(i);
        --i;
    }
}

// Back to the latest position before now whose depth is at most (or below) the current one.
ReverseStop reverse_by_depth(bool below, const char* reason) {
    int64_t threshold = 0;
    bool have_threshold = false;
    return search_back([&](uint64_t upper) -> std::optional<ReverseStop> {
        DepthWatch watch(upper);
        {
            ScanHooks none;
            const uint16_t count = breakpoint_count;
            breakpoint_count = 0;
            history_run(upper, &watch);
            breakpoint_count = count;
        }
        // The depth at the upper end tells the threshold in this stretch's terms.
        const int64_t at_upper = watch.depth_at(upper);
        if (!have_threshold) {
            threshold = at_upper;
            have_threshold = true;
        } else {
            threshold += at_upper;
        }
        for (auto r = watch.runs.rbegin(); r != watch.runs.rend(); ++r) {
            const uint64_t last = std::min(r->last, upper - 1);
            if (r->first > last) continue;
            if (below ? r->depth < threshold : r->depth <= threshold) return seek_stop(last, reason);
        }
        return std::nullopt;
    });
}

std::string json_text(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

ReverseStop reverse_step(uint64_t n) {
    if (!have_history()) return failure("no history to go back in");
    const HistoryInfo info = history_info();
    const uint64_t now = cpu_steps();
    if (now <= info.first) return stop_here("history");
    if (n >= now - info.first) return seek_stop(info.first, "history");
    return seek_stop(now - n, "step");
}

ReverseStop reverse_next() { return reverse_by_depth(false, "next"); }
ReverseStop reverse_finish() { return reverse_by_depth(true, "finish"); }

ReverseStop reverse_continue() {
    return search_back([](uint64_t upper) -> std::optional<ReverseStop> {
        StopFinder finder(upper);
        {
            ScanHooks scan;
            history_run(upper, &finder);
        }
        if (finder.found) return seek_stop(finder.at_steps, "breakpoint", finder.breakpoint);
        return std::nullopt;
    });
}

ReverseStop goto_steps(uint64_t steps) {
    if (!have_history()) return failure("no history to go to");
    const HistoryInfo info = history_info();
    if (steps < info.first || steps > info.last) return failure("that step is outside the history");
    return seek_stop(steps, "goto");
}

std::string reverse_stop_json(const ReverseStop& s) {
    if (!s.ok) return "{\"error\":" + json_text(s.error) + "}";
    char text[160];
    char bp[16];
    if (s.breakpoint >= 0) std::snprintf(bp, sizeof bp, "%d", s.breakpoint);
    else std::snprintf(bp, sizeof bp, "null");
    std::snprintf(text, sizeof text, "{\"pc\":\"%04Xh\",\"reason\":%s,\"breakpoint\":%s,\"steps\":%llu,\"frame\":%llu}",
                  s.pc, json_text(s.reason).c_str(), bp, static_cast<unsigned long long>(s.steps),
                  static_cast<unsigned long long>(s.frame));
    return text;
}

std::string history_json() {
    const HistoryInfo info = history_info();
    if (!info.active || info.checkpoints == 0) return "{\"error\":\"no history\"}";
    char text[160];
    std::snprintf(text, sizeof text, "{\"first\":%llu,\"last\":%llu,\"frames\":%llu,\"bytes\":%llu}",
                  static_cast<unsigned long long>(info.first), static_cast<unsigned long long>(info.last),
                  static_cast<unsigned long long>(info.frames), static_cast<unsigned long long>(info.bytes));
    return text;
}
