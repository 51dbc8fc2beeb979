// The console's debugger commands: runs (step, next, continue, finish, until),
// breakpoints and watchpoints, looking at and changing registers and memory, and the
// files of the debugger (images, symbols, states, pictures, the trace).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/loop.h"
#include "core/machine.h"
#include "core/state_file.h"
#include "cpu/cpu.h"
#include "cpu/instruction_forms.h"
#include "debugger/breakpoints.h"
#include "debugger/console.h"
#include "debugger/debug_host.h"
#include "debugger/disasm.h"
#include "debugger/disasm_view.h"
#include "debugger/format.h"
#include "debugger/memory_view.h"
#include "debugger/script.h"
#include "debugger/symbols.h"
#include "debugger/trace.h"
#include "video/lcd.h"
#include "video/pcx.h"

namespace {

constexpr int64_t MANY = int64_t{1} << 40;  // counts of steps: the frame limit ends a run first

// The space picks the width: physical and BRAM addresses go through format_long, the others
// through format_word. With the default, a plain pc can be passed alone.
std::string hex(uint64_t v, Space space = Space::LOGICAL) {
    char s[24];
    if (space == Space::PHYSICAL || space == Space::BRAM) format_long(s, static_cast<unsigned>(v));
    else format_word(s, static_cast<unsigned>(v));
    return s;
}

std::string byte_text(unsigned v) {
    char s[12];
    return format_byte(s, v);
}

// A word that is missing: the error points just past the end of the line.
bool missing(ConsoleCall& c, const std::string& what) {
    // Columns count from 1, so size + 1 is the first column after the text: a bare "until" (5
    // characters) reports column 6.
    return c.fail(what + " is missing", static_cast<int>(c.line().size()) + 1);
}

// Word k as an address of any space, or of code (logical, or p: physical).
bool address_argument(ConsoleCall& c, std::size_t k, Space* space, uint32_t* a) {
    // An absent word goes to missing() because fail_at would index the word list at k, and word()
    // makes no bounds check.
    if (!c.has(k)) return missing(c, "an address");
    return c.address(k, space, a);
}

// Narrows address_argument to the two spaces code can run in, for break and until. A false return
// means the error has already been recorded in the call, so callers just pass it on.
bool code_address(ConsoleCall& c, std::size_t k, Space* space, uint32_t* a) {
    if (!address_argument(c, k, space, a)) return false;
    if (*space == Space::LOGICAL || *space == Space::PHYSICAL) return true;
    return c.fail_at(k, "code runs at a logical or a p: physical address");
}

// ---- Runs ----

class StepRun : public ConsoleRun {
public:
    // n must be at least 1, which count_argument ensures. The countdown decrements before it
    // tests, so 0 would wrap to the largest 64-bit value.
    explicit StepRun(uint64_t n) : left_(n) {}
    bool go() override { return true; }
    // Counts stops, and go() asks for a stop after each step. For "step 3" left_ goes 3, 2, 1, 0,
    // and the third stop ends the run.
    const char* at_stop() override { return --left_ == 0 ? "step" : nullptr; }

private:
    uint64_t left_;
};

// Step Over as the disassembly window does it: over a call, a backward branch or a
// loop the machine runs to the instruction after it; anything else is one step.
class NextRun : public ConsoleRun {
public:
    explicit NextRun(uint64_t n) : left_(n) {}
    bool go() override {
        // A stop before the target is reached leads back here. The target already chosen must be
        // kept, because pc may now stand inside the called code and judging the instruction there
        // would start a different step over.
        if (over_ && step_over_target.active) {  // still on the way
            debugger_run();
            return false;
        }
        // Looking at the instruction fires no breakpoint on its bytes.
        uint8_t length = 1;
        // Decided afresh for each of the N steps. step_over_wanted also fills in length, which
        // step_over_run needs to find the instruction after this one.
        without_breakpoints([&] { over_ = step_over_wanted(&length); });
        if (!over_) return true;
        step_over_run(length);
        return false;
    }
    const char* at_stop() override {
        if (over_ && step_over_target.active) return nullptr;  // not there yet: the frame limit may end it
        // Reached after a single step, or once the step-over target is no longer active. For "next
        // 2" the first arrival leaves left_ at 1 and returns nullptr, so go() looks at the next
        // instruction; the second arrival ends the run.
        return --left_ == 0 ? "step" : nullptr;
    }
    // A breakpoint or the frame limit can end the run while the target is still active. Left in
    // place, it would outlive the command that set it.
    void end() override { cancel_step_over(); }

private:
    uint64_t left_;
    bool over_ = false;
};

// Gives no reason of its own, so it ends only by what ends any run: a breakpoint or watchpoint, a
// debug message or the frame limit.
class ContinueRun : public ConsoleRun {
public:
    bool go() override { return false; }
    const char* at_stop() override { return nullptr; }
};

// Steps until the first RET or IRET that pops from the stack at or above where the stack
// pointer stood when the run began: the return of the innermost CALL, CALS or interrupt
// entry still open. The calls and interrupts entered on the way push below that mark,
// so their own returns pass.
class FinishRun : public ConsoleRun {
public:
    // The mark is taken at construction, in cmd_finish, while the machine still stands at the stop
    // where the command was typed.
    FinishRun() : mark_(stack_pointer()) {}
    bool go() override {
        // The opcode byte at pc is looked up before it executes, and the comparison goes by
        // mnemonic, not by opcode value.
        const char* m = instruction_forms[quiet_byte(Space::LOGICAL, pc)].mnemonic;
        // The pointer is compared before the pop. With the mark at 80h, a RET inside a nested call
        // sees a pointer below 80h and passes, while one that sees 80h or more is the return
        // looked for. A halted CPU only idles, so the instruction at pc does not count then.
        if (!halt_state && (std::strcmp(m, "RET") == 0 || std::strcmp(m, "IRET") == 0) && stack_pointer() >= mark_)
            returned_ = true;
        // Single steps throughout, so that no return goes by untested. The matching RET is itself
        // carried out by this step, and at_stop reports "finish" after it.
        return true;
    }
    const char* at_stop() override { return returned_ ? "finish" : nullptr; }

private:
    // In 8-bit stack mode the pointer is the SPL register alone; in 16-bit mode it is the full
    // pair. The mark and the later comparison both come through here.
    static unsigned stack_pointer() { return stack_mode16() ? stack_pointer16() : reg_file[SPL]; }
    unsigned mark_;
    bool returned_ = false;
};

// A temporary breakpoint at the address, and a run to it.
class UntilRun : public ConsoleRun {
public:
    UntilRun(uint32_t address, bool physical)
        : address_(address), type_(physical ? BP_EXEC_PHYSICAL : BP_EXEC) {}
    bool go() override {
        // go() is called again after each stop that does not end the run, and placed_ keeps the
        // breakpoint from being placed twice. It also records success, so end() removes only what
        // this run put in.
        if (!placed_) placed_ = place_temporary_breakpoint(address_, type_);
        return false;
    }
    const char* at_stop() override {
        // The position decides, not the entry that fired: a stop anywhere else gives nullptr here,
        // and any other reason to end is left to the console.
        if (type_ == BP_EXEC) return pc == address_ ? "until" : nullptr;
        // A physical target matches through whatever logical address is mapped to it at the
        // moment. The address is cast to the signed type of logical_to_physical, so a negative
        // result matches no target.
        return logical_to_physical(pc) == static_cast<int32_t>(address_) ? "until" : nullptr;
    }
    void end() override {
        if (placed_) remove_temporary_breakpoint(address_, type_);
    }

private:
    uint32_t address_;
    uint8_t type_;
    bool placed_ = false;
};

// N of step and next: 1 without one.
bool count_argument(ConsoleCall& c, int64_t* n) {
    *n = 1;
    if (!c.has(1)) return true;
    // The count takes the whole rest of the line as one expression, so it may contain blanks, and
    // no check for further words is needed.
    if (!c.value_from(1, n)) return false;
    // Zero and negative counts are refused here because StepRun and NextRun count down to zero and
    // rely on starting at 1 or more.
    return (*n >= 1 && *n <= MANY) || c.fail_at(1, "a count from 1 on");
}

bool cmd_step(ConsoleCall& c) {
    int64_t n;
    if (!count_argument(c, &n)) return false;
    // The run is only handed over here. The machine moves after the handler has returned, and the
    // answer is the stop it ends in.
    c.run(std::make_unique<StepRun>(static_cast<uint64_t>(n)));
    return true;
}

bool cmd_next(ConsoleCall& c) {
    int64_t n;
    if (!count_argument(c, &n)) return false;
    c.run(std::make_unique<NextRun>(static_cast<uint64_t>(n)));
    return true;
}

bool cmd_continue(ConsoleCall& c) {
    int64_t frames = 0;
    if (c.has(1) && !c.value_from(1, &frames)) return false;
    // A typed 0 has to be refused, because 0 passed to run() means the session's own limit; that
    // is what a continue without an argument passes. The upper bound is what the 32-bit limit can
    // hold.
    if (c.has(1) && (frames < 1 || frames > 0xFFFFFFFF)) return c.fail_at(1, "a number of frames from 1 on");
    c.run(std::make_unique<ContinueRun>(), static_cast<uint32_t>(frames));
    return true;
}

bool cmd_finish(ConsoleCall& c) {
    if (!c.no_more(1)) return false;
    c.run(std::make_unique<FinishRun>());
    return true;
}

// Asks for all the entries a command needs at once. With one place left, a break still fits, but
// an access watch, which needs two entries, is refused as a whole.
bool room_for(ConsoleCall& c, unsigned entries) {
    if (breakpoint_count + entries <= MAX_BREAKPOINTS) return true;
    return c.fail_at(0, "the breakpoint table is full (" + std::to_string(MAX_BREAKPOINTS) + " entries)");
}

bool cmd_until(ConsoleCall& c) {
    Space space;
    uint32_t a;
    // Room is checked now because the temporary breakpoint is placed later, in UntilRun::go(),
    // which has no way to report a failure to the user.
    if (!code_address(c, 1, &space, &a) || !c.no_more(2) || !room_for(c, 1)) return false;
    c.run(std::make_unique<UntilRun>(a, space == Space::PHYSICAL));
    return true;
}

// ---- Breakpoints and watchpoints ----

// "if EXPR" from word k, when there is one.
bool condition_from(ConsoleCall& c, std::size_t k, std::unique_ptr<BreakCondition>* condition) {
    // No word k is a success that leaves the pointer null, which add_numbered takes as
    // unconditional.
    if (!c.has(k)) return true;
    if (c.keyword(k) != "if") return c.fail_at(k, "unexpected '" + c.word(k).text + "' (a condition starts with 'if')");
    if (!c.has(k + 1)) return missing(c, "a condition");
    *condition = std::make_unique<BreakCondition>();
    // The condition runs to the end of the line, so callers need no check for extra words after
    // it.
    return c.expression_from(k + 1, &(*condition)->expression);
}

// Adds the entries of one breakpoint under one number; the answer names it.
// The address is word where of the command.
bool add_numbered(ConsoleCall& c, std::size_t where, uint32_t address, const uint8_t* types, unsigned count,
                  uint16_t value, const std::unique_ptr<BreakCondition>& condition) {
    // The disabled flag is part of an entry's type, so each type is looked up both ways. A
    // disabled breakpoint at the same address counts as a duplicate too, and the message names its
    // number so that it can be enabled.
    for (unsigned k = 0; k < count; ++k) {
        for (uint8_t t : {types[k], static_cast<uint8_t>(types[k] | BP_DISABLED)}) {
            int i = find_breakpoint(t, address);
            if (i >= 0)
                return c.fail_at(where, "breakpoint " + std::to_string(breakpoints[i].id) + " is there already");
        }
    }
    // The duplicate and room checks cover all the entries before the first is added, so a refusal
    // by either leaves the table as it was.
    if (!room_for(c, count)) return false;
    uint32_t id = 0;
    for (unsigned k = 0; k < count; ++k) {
        // The first call passes 0, and the number read back from that entry is passed for the
        // next. This is how the read and write halves of an access watch come to share one number,
        // which delete, disable and enable act on.
        int i = add_breakpoint(address, types[k], value, true, id);
        if (i < 0) return c.fail_at(where, "the breakpoint could not be added");
        id = breakpoints[i].id;
        // Each entry gets its own heap copy. The entry holds a raw pointer, while the caller's
        // unique_ptr frees its own object when the command ends, so handing that one over would
        // leave the entry pointing at freed memory.
        if (condition) breakpoints[i].condition = new BreakCondition(*condition);
    }
    c.json().key("id").value(id);
    c.say("breakpoint " + std::to_string(id));
    return true;
}

bool cmd_break(ConsoleCall& c) {
    Space space;
    uint32_t a;
    if (!code_address(c, 1, &space, &a)) return false;
    std::unique_ptr<BreakCondition> condition;
    if (!condition_from(c, 2, &condition)) return false;
    const uint8_t type = space == Space::PHYSICAL ? BP_EXEC_PHYSICAL : BP_EXEC;
    return add_numbered(c, 1, a, &type, 1, BP_ANY_VALUE, condition);
}

// The prefix letter that data_breakpoint_for takes for a space; 0 stands for a logical address,
// which is written without one.
char prefix_of(Space space) {
    switch (space) {
        case Space::PHYSICAL: return 'p';
        case Space::VRAM: return 'v';
        case Space::REGISTER: return 'r';
        case Space::BRAM: return 'b';
        default: return 0;
    }
}

bool cmd_watch(ConsoleCall& c) {
    const std::string access = c.keyword(1);
    if (!c.has(1)) return missing(c, "read, write or access");
    if (access != "read" && access != "write" && access != "access")
        return c.fail_at(1, "unexpected '" + c.word(1).text + "' (read, write or access)");
    Space space;
    uint32_t a;
    if (!address_argument(c, 2, &space, &a)) return false;
    if (space == Space::VRAM || space == Space::BRAM)
        return c.fail_at(2, "the machine tests no access to video memory or BRAM");
    std::size_t next = 3;
    uint16_t value = BP_ANY_VALUE;
    // Word 3 is either the value or already the "if". In "watch write ADDR 5 if EXPR" the
    // condition is looked for from word 4, without the 5 from word 3.
    if (c.has(3) && c.keyword(3) != "if") {
        int64_t v;
        if (!c.number(3, 0, 255, "value", &v)) return false;
        value = static_cast<uint16_t>(v);
        next = 4;
    }
    std::unique_ptr<BreakCondition> condition;
    if (!condition_from(c, next, &condition)) return false;
    uint8_t types[2];
    unsigned count = 0;
    uint32_t address = a;
    // "read" and "write" each fill one slot of types, and "access" fills both, the read entry
    // first.
    for (bool write : {false, true}) {
        if ((write && access == "read") || (!write && access == "write")) continue;
        // data_breakpoint_for receives the address by pointer and can change it, so each pass
        // starts again from the address as typed.
        address = a;
        data_breakpoint_for(prefix_of(space), write, &address, &types[count++]);
    }
    return add_numbered(c, 2, address, types, count, value, condition);
}

// The kind and space of an entry's type.
const char* access_name(uint8_t type) {
    const unsigned kind = type & BP_KIND_MASK;
    if (kind == BP_EXEC) return "exec";
    // Relies on the numbering of the kinds: even ones are reads and odd ones writes, with
    // execution sorted out before. A new data kind has to keep to this.
    return kind % 2 == 0 ? "read" : "write";
}

Space space_of(uint8_t type) {
    switch (type & BP_KIND_MASK) {
        // Execution entries tell their space by a separate flag, whereas the data kinds have the
        // space built into the kind itself.
        case BP_EXEC: return (type & BP_PHYSICAL) ? Space::PHYSICAL : Space::LOGICAL;
        case BP_READ_VRAM: case BP_WRITE_VRAM: return Space::VRAM;
        case BP_READ_REG: case BP_WRITE_REG: return Space::REGISTER;
        case BP_READ_BRAM: case BP_WRITE_BRAM: return Space::BRAM;
        case BP_READ_PMEM: case BP_WRITE_PMEM: return Space::PHYSICAL;
        default: return Space::LOGICAL;
    }
}

// The entries of number id; false for none.
template <typename F>
bool each_entry(uint32_t id, F f) {
    bool any = false;
    for (unsigned i = 0; i < breakpoint_count; ++i) {
        if (breakpoints[i].id != id) continue;
        any = true;
        // f gets the entry itself and may change its fields, but it must not add or remove
        // entries, since the loop walks the table by index.
        f(breakpoints[i]);
    }
    return any;
}

bool id_argument(ConsoleCall& c, std::size_t k, uint32_t* id) {
    int64_t v;
    if (!c.value(k, &v) || !c.no_more(k + 1)) return false;
    // The range is tested before the cast: 4294967297 would otherwise shrink to 1 and name a
    // different breakpoint. Number 0 is refused, as the listing also leaves out entries numbered
    // 0.
    bool exists = v > 0 && v <= 0xFFFFFFFF && each_entry(static_cast<uint32_t>(v), [](Breakpoint&) {});
    if (!exists) return c.fail_at(k, "no breakpoint " + c.word(k).text);
    *id = static_cast<uint32_t>(v);
    return true;
}

bool cmd_delete(ConsoleCall& c) {
    if (!c.has(1)) {
        clear_breakpoints();
        host_refresh_debug_windows();
        return true;
    }
    uint32_t id;
    if (!id_argument(c, 1, &id)) return false;
    // Goes down from the end so that closing the gap after a removal cannot make the loop skip an
    // entry. All entries of the number must go, and an access watch has two.
    for (unsigned i = breakpoint_count; i-- > 0;)
        if (breakpoints[i].id == id) remove_breakpoint(i);
    update_step_hooks();
    host_refresh_debug_windows();
    return true;
}

bool enable(ConsoleCall& c, bool on) {
    if (!c.has(1)) return missing(c, "a breakpoint number");
    uint32_t id;
    if (!id_argument(c, 1, &id)) return false;
    each_entry(id, [&](Breakpoint& bp) {
        // Only the flag changes, in every entry of the number, so the hits, value and condition
        // survive. Enabling what is already enabled does nothing.
        bp.type = static_cast<uint8_t>(on ? bp.type & ~BP_DISABLED : bp.type | BP_DISABLED);
    });
    host_refresh_debug_windows();
    return true;
}

bool cmd_disable(ConsoleCall& c) { return enable(c, false); }
bool cmd_enable(ConsoleCall& c) { return enable(c, true); }

void list_breakpoints(ConsoleCall& c) {
    c.json().key("breakpoints").begin_array();
    for (unsigned i = 0; i < breakpoint_count; ++i) {
        const Breakpoint& bp = breakpoints[i];
        // One line per number, not per entry: a number already met at a lower index is skipped,
        // and so are entries numbered 0.
        bool seen = bp.id == 0;
        for (unsigned j = 0; j < i && !seen; ++j) seen = breakpoints[j].id == bp.id;
        if (seen) continue;
        const char* kind = access_name(bp.type);
        uint32_t hits = 0;
        // Adds up the hits of all entries under the number, and turns the kind into "access" when
        // they differ. A read entry with 3 hits and a write entry with 2 are listed as one access
        // watchpoint with 5.
        each_entry(bp.id, [&](Breakpoint& e) {
            hits += e.hits;
            if (std::strcmp(access_name(e.type), kind) != 0) kind = "access";
        });
        const Space space = space_of(bp.type);
        const bool enabled = !(bp.type & BP_DISABLED);
        const char* condition = bp.condition ? bp.condition->expression.text().c_str() : nullptr;
        JsonWriter& j = c.json();
        j.begin_object().key("id").value(bp.id).key("kind").value(kind).key("space").value(space_name(space));
        j.key("address").value(bp.address).key("value");
        if (bp.value == BP_ANY_VALUE) j.null();
        else j.value(static_cast<unsigned>(bp.value & 0xFFu));
        j.key("condition").value(condition).key("enabled").value(enabled).key("hits").value(hits).end_object();
        std::string line = std::to_string(bp.id) + ": " + kind + " " + space_name(space) + " " + hex(bp.address, space);
        if (bp.value != BP_ANY_VALUE) line += " value " + byte_text(bp.value);
        if (condition) line += " if " + std::string(condition);
        line += ", hits " + std::to_string(hits);
        if (!enabled) line += " (disabled)";
        c.say(line);
    }
    c.json().end_array();
    // The text is still empty if no line was added, which also covers a table holding nothing but
    // entries numbered 0. In JSON the empty array says the same.
    if (c.text().empty()) c.say("no breakpoints");
}

// Shared by "info position" and load-state. Steps and frame are the session's counts, while pc,
// line and cycle are read from the machine as it stands.
void position_fields(ConsoleCall& c) {
    c.json().key("pc").value(static_cast<unsigned>(pc)).key("steps").value(console_steps());
    c.json().key("frame").value(console_frames()).key("line").value(static_cast<unsigned>(line_count));
    c.json().key("cycle").value(static_cast<unsigned>(cycle_counter));
    c.say("pc " + hex(pc) + ", steps " + std::to_string(console_steps()) + ", frame " + std::to_string(console_frames()) +
          ", line " + std::to_string(line_count) + ", cycle " + std::to_string(cycle_counter));
}

bool cmd_info(ConsoleCall& c) {
    const std::string what = c.keyword(1);
    if (!c.has(1)) return missing(c, "breakpoints or position");
    if (!c.no_more(2)) return false;
    if (what == "breakpoints" || what == "break") {
        list_breakpoints(c);
        return true;
    }
    if (what == "position") {
        position_fields(c);
        return true;
    }
    return c.fail_at(1, "unexpected '" + c.word(1).text + "' (breakpoints or position)");
}

// ---- Looking and changing ----

bool cmd_print(ConsoleCall& c) {
    if (!c.has(1)) return missing(c, "an expression");
    int64_t v;
    if (!c.value_from(1, &v)) return false;
    c.json().key("value").value(v);
    char h[32] = "";
    // The hexadecimal form is for values from 0 up: 255 prints as "255 (FFh)", while -1 prints
    // alone, since the unsigned cast would show it as sixteen F digits.
    if (v >= 0) std::snprintf(h, sizeof h, " (%llXh)", static_cast<unsigned long long>(v));
    c.say(std::to_string(v) + h);
    return true;
}

// The register window's name of register r.
std::string register_name(unsigned r) {
    // A register with an empty name in the table is called by its number, so register 10 would
    // read R0Ah. The name doubles as the JSON key in regs.
    if (register_names[r][0]) return register_names[r];
    char s[8];
    std::snprintf(s, sizeof s, "R%02Xh", r);
    return s;
}

bool cmd_regs(ConsoleCall& c) {
    if (!c.no_more(1)) return false;
    c.json().key("regs").begin_object().key("pc").value(static_cast<unsigned>(pc));
    std::string row = "pc=" + hex(pc);
    c.say(row);
    row.clear();
    for (unsigned r = 0; r < 128; ++r) {
        const uint8_t v = quiet_byte(Space::REGISTER, r);
        const std::string name = register_name(r);
        c.json().key(name.c_str()).value(static_cast<unsigned>(v));
        row += (row.empty() ? "" : " ") + name + "=" + byte_text(v);
        // Eight registers to a line. 128 is a multiple of 8, so the last row is written at
        // register 127 and nothing is left over after the loop.
        if (r % 8 == 7) {
            c.say(row);
            row.clear();
        }
    }
    c.json().end_object();
    return true;
}

// A write the debugger makes fires no breakpoint of its own.
void quiet_write_reg(uint8_t r, uint8_t v) {
    without_breakpoints([&] { write_reg(r, v); });
}

bool cmd_set(ConsoleCall& c) {
    if (!c.has(1)) return missing(c, "a register");
    RegisterName r;
    std::string why;
    // register_by_name may give its own reason for a refusal in why; if that stays empty, the name
    // is reported as unknown.
    if (!register_by_name(c.word(1).text, &r, &why))
        return c.fail_at(1, why.empty() ? "unknown register '" + c.word(1).text + "'" : why);
    if (!c.has(2)) return missing(c, "a value");
    int64_t v;
    if (!c.value_from(2, &v)) return false;
    // pc and register pairs take 16 bits, single registers 8. A value outside the range, negative
    // ones included, is refused instead of being cut down by the casts below.
    const int64_t top = r.kind == RegisterName::PC || r.kind == RegisterName::PAIR ? 0xFFFF : 0xFF;
    if (v < 0 || v > top) return c.fail_at(2, std::to_string(v) + " does not fit " + c.word(1).text);
    switch (r.kind) {
        case RegisterName::PC: pc = static_cast<uint16_t>(v); break;
        case RegisterName::PAIR:
            // The high byte goes to the lower register number: 1234h puts 12h at the index and 34h
            // in the register after it.
            quiet_write_reg(r.index, static_cast<uint8_t>(v >> 8));
            quiet_write_reg(static_cast<uint8_t>(r.index + 1), static_cast<uint8_t>(v));
            break;
        default: quiet_write_reg(r.index, static_cast<uint8_t>(v)); break;
    }
    update_step_hooks();
    host_refresh_debug_windows();
    return true;
}

bool cmd_x(ConsoleCall& c) {
    Space space;
    uint32_t a;
    int64_t n = 16;
    if (!address_argument(c, 1, &space, &a)) return false;
    if (c.has(2) && !c.number(2, 1, 0x10000, "count", &n)) return false;
    if (!c.no_more(3)) return false;
    const uint32_t size = space_size(space);
    c.json().key("space").value(space_name(space)).key("address").value(a).key("bytes").begin_array();
    std::string row;
    for (uint32_t i = 0; i < n; ++i) {
        // Wraps at the end of the space: after physical address 1FFFFFh the dump goes on at 0.
        const uint32_t at = (a + i) % size;
        const uint8_t v = quiet_byte(space, at);
        c.json().value(static_cast<unsigned>(v));
        // Rows count from the address asked for and are not aligned to multiples of 16. The label
        // is the wrapped address, and a count of 20 gives a row of 16 bytes and one of 4.
        if (i % 16 == 0) row = hex(at, space) + ":";
        char b[4];
        std::snprintf(b, sizeof b, " %02X", v);
        row += b;
        if (i % 16 == 15 || i + 1 == n) c.say(row);
    }
    c.json().end_array();
    return true;
}

bool cmd_write(ConsoleCall& c) {
    Space space;
    uint32_t a;
    if (!address_argument(c, 1, &space, &a)) return false;
    if (!c.has(2)) return missing(c, "a byte");
    std::vector<uint8_t> bytes;
    // Every byte is evaluated before the first is stored, so an error in a later word leaves
    // memory untouched.
    for (std::size_t k = 2; c.has(k); ++k) {
        int64_t v;
        if (!c.number(k, 0, 255, "byte", &v)) return false;
        bytes.push_back(static_cast<uint8_t>(v));
    }
    const uint32_t size = space_size(space);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Wraps at the end of the space in the same way as the x command, so x shows the bytes
        // where write put them.
        const uint32_t at = static_cast<uint32_t>((a + i) % size);
        switch (space) {
            case Space::LOGICAL: mem_write_space(MEM_VIEW_LOGICAL, at, bytes[i]); break;
            case Space::PHYSICAL: mem_write_space(MEM_VIEW_PHYSICAL, at, bytes[i]); break;
            case Space::VRAM: mem_write_space(MEM_VIEW_VRAM, at, bytes[i]); break;
            case Space::BRAM: mem_write_space(MEM_VIEW_BRAM, at, bytes[i]); break;
            case Space::REGISTER: quiet_write_reg(static_cast<uint8_t>(at), bytes[i]); break;
        }
    }
    update_step_hooks();
    host_refresh_debug_windows();
    c.say("wrote " + std::to_string(bytes.size()) + " bytes at " + hex(a, space));
    return true;
}

bool cmd_disasm(ConsoleCall& c) {
    uint32_t a = pc;
    int64_t n = 10;
    if (c.has(1)) {
        Space space;
        if (!c.address(1, &space, &a)) return false;
        // The walk below keeps its position in a 16-bit logical address, so no other space can be
        // followed.
        if (space != Space::LOGICAL) return c.fail_at(1, "code is disassembled at logical addresses");
    }
    if (c.has(2) && !c.number(2, 1, 1000, "count", &n)) return false;
    if (!c.no_more(3)) return false;
    c.json().key("lines").begin_array();
    uint16_t at = static_cast<uint16_t>(a);
    for (int64_t i = 0; i < n; ++i) {
        disasm_line line;
        uint8_t length = 1;
        // disassemble also sets length, which moves the walk on. Breakpoints are held off because
        // reading the instruction's bytes could fire a data breakpoint.
        without_breakpoints([&] { disassemble(at, line, length); });
        char row[4 * DISASM_FIELD_SIZE];
        format_disasm_row(row, sizeof row, line, true);
        c.json().value(row);
        c.say(row);
        // The cast wraps the walk around the 64K space: a two-byte instruction at FFFFh is
        // followed by the one at 0001h.
        at = static_cast<uint16_t>(at + length);
    }
    // "next" is the address after the last instruction listed, so a script can continue the
    // listing from there without working out lengths.
    c.json().end_array().key("next").value(static_cast<unsigned>(at));
    return true;
}

// ---- Files ----

bool readable(const std::string& name) {
    // Only tests that the file opens. The commands ask this first so that they can tell a file
    // that cannot be read from one whose contents are refused.
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

std::string extension_of(const std::string& name) {
    const std::size_t dot = name.find_last_of('.'), sep = name.find_last_of("/\\");
    // A dot before the last path separator belongs to a directory, so "a.b/c" has no extension.
    // With none found the result is empty; otherwise it keeps its dot and is lower case, so
    // "X.HEX" gives ".hex".
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return "";
    std::string e = name.substr(dot);
    // tolower is undefined for negative values, which a plain char outside ASCII can have; hence
    // the cast to unsigned char.
    for (char& ch : e) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return e;
}

bool cmd_load(ConsoleCall& c) {
    if (!c.has(1)) return missing(c, "a file");
    if (!c.no_more(2)) return false;
    const ConsoleWord& w = c.word(1);
    std::size_t comma = w.text.find_last_of(',');
    // A quote after the last comma means the comma lies inside a quoted name. "a,b.hex" in quotes
    // is therefore all name, while with ,100 after the closing quote the last comma starts the
    // address.
    if (comma != std::string::npos && w.text.find('"', comma) != std::string::npos) comma = std::string::npos;
    std::string name;
    // Without an address comma is npos, and substr then takes the whole word as the name.
    if (!c.file_name(w.text.substr(0, comma), w.column(), &name)) return false;
    bool has_address = comma != std::string::npos;
    uint32_t address = 0;
    if (has_address) {
        Expression e;
        ExprError error;
        Space space;
        int64_t v;
        // An offset in the whole line, not in the word, so that the columns in the parser's errors
        // point into what was typed.
        const std::size_t begin = w.begin + comma + 1;
        if (!e.parse_address(c.line(), begin, w.end, &space, &error) || !e.evaluate(&v, &error))
            return c.fail(error.message, error.column);
        // An address without a prefix parses as logical, and its number is used unchanged as the
        // physical address. The other spaces and values outside the physical range are refused.
        if ((space != Space::LOGICAL && space != Space::PHYSICAL) || v < 0 || v >= space_size(Space::PHYSICAL))
            return c.fail("a load goes to a physical address (0-1FFFFFh)", static_cast<int>(begin) + 1);
        address = static_cast<uint32_t>(v);
    }
    const std::string extension = extension_of(name);
    // These three formats are loaded without an address; anything else counts as a raw image,
    // which does not say where it belongs.
    if (!has_address && extension != ".hex" && extension != ".zxs" && extension != ".sym")
        return c.fail_at(1, "a binary image needs its address: load FILE,ADDR");
    if (!readable(name)) return c.fail_at(1, "cannot read '" + name + "'");
    if (!load_file_by_extension(name, has_address, address)) return c.fail_at(1, "cannot load '" + name + "'");
    update_step_hooks();
    host_refresh_debug_windows();
    return true;
}

// A command whose one argument is a file.
bool file_argument(ConsoleCall& c, std::string* name) {
    if (!c.has(1)) return missing(c, "a file");
    return c.file(1, name) && c.no_more(2);
}

bool cmd_symbols(ConsoleCall& c) {
    std::string name;
    if (!file_argument(c, &name)) return false;
    if (!readable(name)) return c.fail_at(1, "cannot read '" + name + "'");
    // The file has just been found readable, so a failure here is put down to the symbol table
    // being full.
    if (!load_symbol_file(name.c_str())) return c.fail_at(1, "the symbol table is full");
    host_refresh_debug_windows();
    return true;
}

bool cmd_save_state(ConsoleCall& c) {
    std::string name;
    if (!file_argument(c, &name)) return false;
    // save_state works on a writable buffer because it may complete the name. ".zxs" and the
    // closing zero take five of the eight extra bytes. The answer and the error both quote the
    // buffer, so they show the completed name.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.resize(buffer.size() + 8, '\0');  // room for the extension it gets
    if (!save_state(buffer.data(), buffer.size())) return c.fail_at(1, "cannot write '" + std::string(buffer.data()) + "'");
    c.json().key("file").value(buffer.data());
    c.say("saved " + std::string(buffer.data()));
    return true;
}

bool cmd_load_state(ConsoleCall& c) {
    std::string name;
    if (!file_argument(c, &name)) return false;
    if (!readable(name)) return c.fail_at(1, "cannot read '" + name + "'");
    if (!load_state(name.c_str())) return c.fail_at(1, "'" + name + "' is not a state file");
    update_step_hooks();
    host_refresh_debug_windows();
    // The loaded state can move pc, so the answer tells where the machine now stands. This handler
    // does not set the session's step and frame counts.
    position_fields(c);
    return true;
}

bool cmd_pcx(ConsoleCall& c) {
    if (!c.has(1)) return missing(c, "a file");
    std::string name;
    int64_t scale = 1;
    // Evaluated left to right: the scale is read only if there is a word 2 and stays 1 otherwise,
    // and the first failure ends the chain with its own error.
    if (!c.file(1, &name) || (c.has(2) && !c.number(2, 1, 4, "scale", &scale)) || !c.no_more(3)) return false;
    if (!write_pcx(name.c_str(), static_cast<unsigned>(scale), lcd_width, lcd_height))
        return c.fail_at(1, "cannot write '" + name + "' (" + std::to_string(lcd_width) + "x" + std::to_string(lcd_height) +
                                " at scale " + std::to_string(scale) + ")");
    return true;
}

bool cmd_trace(ConsoleCall& c) {
    if (!c.has(1)) return missing(c, "a file or 'off'");
    // "off" stops the trace only when it stands alone; with a second word it is taken as a file
    // name and the word as its options.
    if (c.keyword(1) == "off" && !c.has(2)) {
        if (!close_trace()) return c.fail_at(1, "some of the log could not be written");
        update_step_hooks();
        return true;
    }
    std::string name;
    uint8_t options = TRACE_ALL | TRACE_DMA | TRACE_INT | TRACE_UART;
    if (!c.file(1, &name) || !c.no_more(3)) return false;
    // The options are checked before the file is opened, so a misspelt one creates no file. They
    // reach trace_options only after open_trace has succeeded, so a failed start leaves the
    // earlier options in force.
    if (c.has(2) && !parse_trace_options(c.keyword(2), &options))
        return c.fail_at(2, "unexpected '" + c.word(2).text + "' (all, calls, dma, int, uart, comma-separated)");
    if (!open_trace(name.c_str())) return c.fail_at(1, "cannot create '" + name + "'");
    trace_options = options;
    update_step_hooks();
    return true;
}

bool cmd_reset(ConsoleCall& c) {
    if (!c.no_more(1)) return false;
    debugger_reset();
    update_step_hooks();
    // Read after the reset, so the answer gives the address where the machine will start.
    c.json().key("pc").value(static_cast<unsigned>(pc));
    return true;
}

bool cmd_quit(ConsoleCall& c) {
    if (!c.no_more(1)) return false;
    // This does not cut the command short: the session ends once the command is done, so the "bye"
    // below is still part of its answer.
    console_quit();
    c.say("bye");
    return true;
}

bool cmd_help(ConsoleCall& c) {
    const std::string wanted = c.keyword(1);
    if (!c.no_more(2)) return false;
    c.json().key("commands").begin_array();
    bool any = false;
    for (const ConsoleCommand& command : console_commands()) {
        // An empty word lists everything; otherwise the full or the short name must match exactly.
        // The null test comes first because a std::string must not be compared with a null
        // pointer.
        if (!wanted.empty() && wanted != command.name && !(command.short_name && wanted == command.short_name)) continue;
        any = true;
        c.json().begin_object().key("name").value(command.name).key("short").value(command.short_name);
        c.json().key("usage").value(command.usage).key("help").value(command.help).end_object();
        std::string usage = command.usage;
        if (command.short_name) usage += " (" + std::string(command.short_name) + ")";
        // Pads the usage to 34 characters so that the help texts line up: "step [N] (s)" has 12
        // and gets 22 blanks. A usage of 34 or more gets a single blank.
        c.say(usage + (usage.size() < 34 ? std::string(34 - usage.size(), ' ') : " ") + command.help);
    }
    c.json().end_array();
    // The loop covers the whole console table, so commands added by other units are found as well
    // before a name is called unknown.
    if (!any) return c.fail_at(1, "unknown command '" + c.word(1).text + "'");
    return true;
}

// A handler without an entry here cannot be reached from the console. Names must be unique across
// all units, since adding a name that is already in the table replaces its entry.
const ConsoleCommand debugger_commands[] = {
    {"step", "s", cmd_step, "step [N]", "run N instructions (default 1)"},
    {"next", "n", cmd_next, "next [N]", "step over calls, backward branches and loops"},
    {"continue", "c", cmd_continue, "continue [FRAMES]", "run until a stop, or FRAMES frames"},
    {"finish", nullptr, cmd_finish, "finish", "run until the current function returns"},
    {"until", nullptr, cmd_until, "until ADDR", "run to ADDR"},
    {"break", "b", cmd_break, "break ADDR [if EXPR]", "an execution breakpoint"},
    {"watch", nullptr, cmd_watch, "watch read|write|access ADDR [VALUE] [if EXPR]", "a data breakpoint"},
    {"delete", nullptr, cmd_delete, "delete [ID]", "remove a breakpoint, or all"},
    {"disable", nullptr, cmd_disable, "disable ID", "keep a breakpoint from firing"},
    {"enable", nullptr, cmd_enable, "enable ID", "let it fire again"},
    {"info", nullptr, cmd_info, "info breakpoints|position", "the breakpoints; where the machine stands"},
    {"print", "p", cmd_print, "print EXPR", "the value of an expression"},
    {"regs", nullptr, cmd_regs, "regs", "pc and every register"},
    {"set", nullptr, cmd_set, "set REG VALUE", "write a register (pc included)"},
    {"x", nullptr, cmd_x, "x ADDR [N]", "N bytes of memory (default 16)"},
    {"write", nullptr, cmd_write, "write ADDR BYTE [BYTE...]", "store bytes into memory"},
    {"disasm", nullptr, cmd_disasm, "disasm [ADDR] [N]", "N instructions from ADDR (default pc, 10)"},
    {"load", nullptr, cmd_load, "load FILE[,ADDR]", "load an image, HEX, state or symbol file"},
    {"symbols", nullptr, cmd_symbols, "symbols FILE", "load a symbol file"},
    {"save-state", nullptr, cmd_save_state, "save-state FILE", "save the machine (extension .zxs)"},
    {"load-state", nullptr, cmd_load_state, "load-state FILE", "load a state file"},
    {"pcx", nullptr, cmd_pcx, "pcx FILE [SCALE]", "a picture of the screen"},
    {"trace", nullptr, cmd_trace, "trace FILE [OPTIONS] | trace off", "start or stop a trace log"},
    {"reset", nullptr, cmd_reset, "reset", "clear the RAM and reset the machine"},
    {"quit", "q", cmd_quit, "quit", "end the session"},
    {"help", nullptr, cmd_help, "help [COMMAND]", "the commands"},
};

}  // namespace

// Has to run before the commands above can be used. A second call does nothing; adding the table
// again would overwrite entries that another unit had since put in under the same names.
void console_debugger_commands() {
    static bool added = false;
    if (added) return;
    added = true;
    console_add_commands(debugger_commands, sizeof debugger_commands / sizeof debugger_commands[0]);
}
