// The console CPU: its state outside the register file, the instruction step, the
// dispatch table, the flags of PS1, the stack and the working-register window.
#pragma once
#include <cstdint>

#include "core/loop.h"
#include "core/machine.h"
#include "core/registers.h"

extern uint16_t pc;
extern uint16_t cycle_counter;  // cycles charged in the current display line
extern uint8_t halt_state;      // 0 running, 1 HALT, 2 STOP
extern uint8_t current_opcode;
extern uint64_t instructions_executed;  // instructions dispatched since the program started
extern uint64_t halted_steps;           // steps a halted CPU idled through since then

// The machine's steps: every cpu_step since the session began, the idle steps of a halted
// CPU included. The plain run executes instructions without cpu_step and counts them in
// instructions_executed, so the count is the two together.
inline uint64_t cpu_steps() { return instructions_executed + halted_steps; }

// PS1 flag bits.
enum : uint8_t {
    FLAG_C = 0x80, FLAG_Z = 0x40, FLAG_S = 0x20, FLAG_V = 0x10,
    FLAG_D = 0x08, FLAG_H = 0x04, FLAG_BF = 0x02, FLAG_I = 0x01,
};

using OpcodeHandler = void (*)();
extern const OpcodeHandler opcode_table[256];

void cpu_step();
// The CPU's part of the whole-machine snapshot (core/snapshot.h).
class StateArchive;
void cpu_state(StateArchive& a);

// Set while a step may need more than a fetch and a dispatch: the CPU is halted, a
// breakpoint is defined, a trace file is open or a stop is requested (break_flag). HALT,
// STOP and the debugger set it whenever they turn one of these on; the emulation loop
// recomputes it (with memory_hooks_active, below) on entry, at every line end and after
// every full step, and while it is clear runs instructions without the tests of cpu_step.
extern bool step_hooks_active;
void update_step_hooks();
// Where the loop's run of instructions without the tests of cpu_step ends: the
// cycle_counter value of the next housekeeping point, or 0 once a hook is on. Whatever
// turns step_hooks_active on also lowers this, so that the run tests one value per
// instruction (the plain run takes it into a host register at its start, and HALT, STOP
// and every call outside the CPU end that run themselves).
extern uint16_t plain_run_limit;
// HALT and STOP: the halted CPU idles through cpu_step.
ZX_ALWAYS_INLINE void request_full_steps() {
    step_hooks_active = true;
    plain_run_limit = 0;
}
// Requests interrupt source 15 and charges nothing: the fate of every illegal
// opcode and illegal operand form. It also counts the instruction and ends the loop's
// pass (plain_run_limit), so that the loop sees a run of them that lets no time pass.
void illegal_instruction();
extern uint32_t illegal_instructions;  // counted since the program started

// Every handler ends by charging its cost; the counter is 16 bits and wraps.
ZX_ALWAYS_INLINE void add_cycles(unsigned n) { cycle_counter = static_cast<uint16_t>(cycle_counter + n); }

// Instruction fetch from address `at`, which it advances: no breakpoint test, the
// address wraps at 16 bits.
ZX_ALWAYS_INLINE uint8_t fetch_byte_at(uint16_t& at) {
    const unsigned a = at;
    at = static_cast<uint16_t>(a + 1);
    return page_byte(read_bases, a);
}
// Two bytes, big-endian: one page lookup unless they straddle a page boundary.
ZX_ALWAYS_INLINE uint16_t fetch_word_at(uint16_t& at) {
    const unsigned a = at;
    at = static_cast<uint16_t>(a + 2);
    const uint8_t* const first = &page_byte(read_bases, a);
    if (ZX_UNLIKELY((a & 0x0FFFu) == 0x0FFFu))
        return static_cast<uint16_t>((first[0] << 8) | page_byte(read_bases, (a + 1) & 0xFFFFu));
    return static_cast<uint16_t>((first[0] << 8) | first[1]);
}
ZX_ALWAYS_INLINE uint8_t fetch_byte() { return fetch_byte_at(pc); }

// ---- Where an instruction keeps pc, the cycle counter and PS1 ----
// Every handler body is a template on this. MachineRegs works on the machine's own pc,
// cycle_counter and register file: the handlers of opcode_table, which cpu_step calls.
// HostRegs keeps them in host registers for the loop's plain run (cpu/plain_run.cpp) and
// writes them back around every call that may look at them or change them (register
// I/O, interrupt entry, the blitter); after such a call, and after HALT and STOP, the run
// ends at the end of the instruction, so that the loop sees whatever changed.
// Both also give the window of working registers R0-R15, internal RAM
// ((PS0 & F8h) + k) & FFh: working(k) is the byte, working_offset(k) its offset (for the
// breakpoint tests).
// The Logged forms (WatchedRegs, LoggedRegs) also mark every fetched byte in the code/data
// log: the opcode where the dispatch fetches it, operands in fetch_byte and fetch_word.
template <bool Logged>
struct MachineRegsT {
    uint8_t& flags() { return reg_file[PS1]; }
    uint8_t working_offset(unsigned k) const { return static_cast<uint8_t>((reg_file[PS0] & 0xF8u) + k); }
    uint8_t* working(unsigned k) const { return INTERNAL_RAM + working_offset(k); }
    void window_moved() {}
    uint16_t pc() const { return ::pc; }
    void jump(uint16_t to) { ::pc = to; }
    void jump_relative(int8_t d) { ::pc = static_cast<uint16_t>(::pc + d); }
    uint8_t fetch_byte() {
        if (Logged) mark(read_log(::pc), LOG_OPERAND);
        return fetch_byte_at(::pc);
    }
    uint16_t fetch_word() {
        if (Logged) {
            mark(read_log(::pc), LOG_OPERAND);
            mark(read_log(static_cast<uint16_t>(::pc + 1)), LOG_OPERAND);
        }
        return fetch_word_at(::pc);
    }
    void add_cycles(unsigned n) { ::add_cycles(n); }
    uint16_t cycles() const { return ::cycle_counter; }
    uint64_t time() const { return machine_time(::cycle_counter); }
    void leave() {}
    // After a call outside the CPU the loop's pass ends with the instruction, as the
    // plain run's does (HostRegs::enter).
    void enter() { end_run(); }
    void end_run() { plain_run_limit = 0; }
};
using MachineRegs = MachineRegsT<false>;
using WatchedRegs = MachineRegsT<true>;

namespace flags_detail {
struct Tables;  // cpu/flags.h
}

// The longest instruction: an opcode and three operand bytes.
constexpr unsigned LONGEST_INSTRUCTION = 4;

// pc lives as a host pointer into the page that holds the code, so that a fetch is a
// load and an increment. An instruction that starts more than LONGEST_INSTRUCTION - 1
// bytes before the end of its 4 KB page has all its bytes in that page, behind one host
// pointer; one that starts in the last bytes of the page may continue in the next page,
// which another mapping shows (and after FFFFh comes 0000h). The plain run tests ip
// against fast_end before every instruction and runs such an instruction by address
// (cpu/plain_run.cpp). ip may run past the page (straight on, or by a branch): it is
// then only turned back into pc, never read. The page tables only change between
// leave() and enter(), which derives ip again.
//
// The window lives as two host pointers, taken from PS0 where the run starts, after every
// call outside the CPU and where MOV PS0, #n writes it: R0-R7 are regs[k], which never
// wraps (the base is at most F8h), and R8-R15 are regs_hi + k, which is regs + k unless
// the base is F8h, where they wrap to 00h-07h.
// What the plain run needs rarely, or only to compare with, stays in memory, so that the
// host registers hold ip, the counter with the count, PS1, the window and the tables.
struct PlainRunMemory {
    uintptr_t base;      // read_bases entry of the page ip was derived in: pc = ip - base
    uintptr_t fast_end;  // the last ip from which a whole instruction lies in that page
    uintptr_t regs_hi;   // INTERNAL_RAM + ((window base + 8) & FFh) - 8, as an integer
};
extern PlainRunMemory plain_run_memory;

// The cycle counter and the count of instructions share one host register, clock:
// cycle_counter in bits 0-15 and the instructions of the run from bit 24 (bits 16-23 take
// the carries of the counter's wraps), so that one add charges an instruction's cycles and
// counts it. leave() adds the count to instructions_executed.
//
// LoggedRegs, the same with the marks of the code/data log, runs the logged run.
template <bool Logged>
struct HostRegsT {
    static constexpr unsigned COUNT_SHIFT = 24;
    uint8_t* regs;       // INTERNAL_RAM + window base
    uintptr_t ip;        // host address of the next code byte
    uint64_t clock;      // cycle_counter, and the instructions not yet counted
    uint8_t ps1;         // reg_file[PS1]
    // The flag tables, from a host register for the whole run (see run_plain).
    const flags_detail::Tables* tables;
    // current_opcode, handed over with pc and the counter: each handler of the plain run
    // sets it as a constant, so that it costs a store only where the run hands over.
    uint8_t opcode = 0;
    explicit HostRegsT(const flags_detail::Tables* flag_tables)
        : clock(::cycle_counter), ps1(reg_file[PS1]), tables(flag_tables) {
        derive(::pc);
        window_moved();
    }
    ZX_ALWAYS_INLINE uint8_t& flags() { return ps1; }
    ZX_ALWAYS_INLINE uint8_t* working(unsigned k) const {
        return k < 8 ? regs + k : reinterpret_cast<uint8_t*>(plain_run_memory.regs_hi + k);
    }
    ZX_ALWAYS_INLINE uint8_t working_offset(unsigned k) const {
        return static_cast<uint8_t>(working(k) - INTERNAL_RAM);
    }
    ZX_ALWAYS_INLINE void window_moved() {
        const unsigned window = reg_file[PS0] & 0xF8u;
        regs = INTERNAL_RAM + window;
        plain_run_memory.regs_hi = reinterpret_cast<uintptr_t>(INTERNAL_RAM) + ((window + 8) & 0xFFu) - 8;
    }
    ZX_ALWAYS_INLINE uint16_t pc() const { return static_cast<uint16_t>(ip - plain_run_memory.base); }
    // ip, base and fast_end for pc = to, from the page tables.
    ZX_ALWAYS_INLINE void derive(uint16_t to) {
        plain_run_memory.base = read_bases[to >> 12];
        ip = plain_run_memory.base + to;
        plain_run_memory.fast_end = plain_run_memory.base + (to | 0x0FFFu) - (LONGEST_INSTRUCTION - 1);
    }
    // A target in the same page, where a whole instruction fits, is base + to; any other
    // is derived anew.
    ZX_ALWAYS_INLINE void jump(uint16_t to) {
        const uintptr_t at = plain_run_memory.base + to;
        if (ZX_UNLIKELY(!in_fast_range(at))) {
            derive(to);
            return;
        }
        ip = at;
    }
    // pc + d; in the same page that is ip + d.
    ZX_ALWAYS_INLINE void jump_relative(int8_t d) {
        const uintptr_t at = ip + d;
        if (ZX_UNLIKELY(!in_fast_range(at))) {
            derive(static_cast<uint16_t>(at - plain_run_memory.base));
            return;
        }
        ip = at;
    }
    ZX_ALWAYS_INLINE bool in_fast_range(uintptr_t at) const {
        return plain_run_memory.fast_end - at <= 0x1000u - LONGEST_INSTRUCTION;
    }
    // False when the next instruction may reach past its page (or ip has left the page).
    ZX_ALWAYS_INLINE bool in_page() const { return ip <= plain_run_memory.fast_end; }
    ZX_ALWAYS_INLINE LogByte* code_log() const { return &log_of(reinterpret_cast<const uint8_t*>(ip)); }
    ZX_ALWAYS_INLINE uint8_t fetch_opcode() {
        if (Logged) mark(*code_log(), LOG_OPCODE);
        return *reinterpret_cast<const uint8_t*>(ip++);
    }
    ZX_ALWAYS_INLINE uint8_t fetch_byte() {
        if (Logged) mark(*code_log(), LOG_OPERAND);
        return *reinterpret_cast<const uint8_t*>(ip++);
    }
    ZX_ALWAYS_INLINE uint16_t fetch_word() {
        if (Logged) {
            mark_two(code_log(), LOG_OPERAND);
        }
        const uint8_t* const at = reinterpret_cast<const uint8_t*>(ip);
        ip += 2;
        return static_cast<uint16_t>((at[0] << 8) | at[1]);
    }
    ZX_ALWAYS_INLINE void add_cycles(unsigned n) { clock += n; }
    ZX_ALWAYS_INLINE void count_instruction() { clock += uint64_t{1} << COUNT_SHIFT; }
    ZX_ALWAYS_INLINE uint16_t cycles() const { return static_cast<uint16_t>(clock); }
    // The machine's clock for the logged run's reports.
    ZX_ALWAYS_INLINE uint64_t time() const { return machine_time(cycles()); }
    // pc, the counter, the count and PS1 back to the machine.
    ZX_ALWAYS_INLINE void hand_over() {
        ::pc = pc();
        ::cycle_counter = cycles();
        instructions_executed += clock >> COUNT_SHIFT;
        clock = cycles();
        reg_file[PS1] = ps1;
    }
    ZX_ALWAYS_INLINE void leave() {
        hand_over();
        ::current_opcode = opcode;
    }
    // Takes pc and the counter back and ends the run after this instruction: the call may
    // have changed anything the loop watches (hooks, timers, the page tables).
    ZX_ALWAYS_INLINE void enter() {
        derive(::pc);
        window_moved();
        clock = ::cycle_counter;
        ps1 = reg_file[PS1];
        end_run();
    }
    ZX_ALWAYS_INLINE void end_run() { plain_run_limit = 0; }
    // The run's limit stays in memory, where whatever ends the run lowers it.
    ZX_ALWAYS_INLINE bool run_ends() const { return cycles() >= plain_run_limit; }
};
using HostRegs = HostRegsT<false>;
using LoggedRegs = HostRegsT<true>;

// Every call from a handler to code outside the CPU that may look at or change the
// machine sits between cpu.leave() and cpu.enter(), so that it sees (and may change) the
// instruction's pc and cycle counter. The out-of-line stack operations (stack_push and
// the others) and the hooks of the data accesses are called bare: the stack operations
// never look at pc or the counter, and the hooks are off whenever the plain run runs.
template <class R>
ZX_ALWAYS_INLINE void illegal_instruction(R& r) {
    r.leave();
    illegal_instruction();
    r.enter();
}

// ---- Handler builds ----
// Set while a data access may have a hook to run: a breakpoint is defined (the memory-
// breakpoint tests), BRAM is enabled (its bank register may be written) or the
// write-to-ROM message is wanted. update_step_hooks keeps it with step_hooks_active;
// cpu_step refreshes both before it dispatches.
extern bool memory_hooks_active;

// Handler bodies that access data are templates on Hooks too, built twice from one
// source: with the hooks of every data access (Hooks = Access::Hooked) and without them. A handler
// of opcode_table runs the build without hooks unless one is on, one well-predicted
// branch per instruction; the build with hooks stays out of line, so that its calls cost
// the other build no saved registers. The loop's plain run, with the builds without
// hooks, only runs while no hook of either kind is on.
using HandlerBody = void (*)(MachineRegs&, unsigned opcode);
template <HandlerBody Body>
ZX_NOINLINE void run_out_of_line() {
    MachineRegs r;
    Body(r, current_opcode);
}
// While the debugger follows the program the build with every hook and the log's marks
// runs (memory_hooks_active is then set too); it marks the opcode, which the dispatch
// fetched, and looks at the stack pointer after an instruction that wrote it.
using WatchedBody = void (*)(WatchedRegs&, unsigned opcode);
void finish_stack_move();
template <WatchedBody Body>
ZX_NOINLINE void run_watched_handler() {
    mark(read_log(static_cast<uint16_t>(pc - 1)), LOG_OPCODE);
    WatchedRegs r;
    Body(r, current_opcode);
    if (ZX_UNLIKELY(stack_moved)) finish_stack_move();
}
template <HandlerBody Hooked, WatchedBody Watched, HandlerBody Plain>
void run_handler() {
    if (ZX_UNLIKELY(memory_hooks_active)) {
        if (watch_active)
            run_watched_handler<Watched>();
        else
            run_out_of_line<Hooked>();
    } else {
        MachineRegs r;
        Plain(r, current_opcode);
    }
}

// Declares the handler of an opcode (or of a range of opcodes, which decode `op`): a
// template on the build (Hooks) and on where pc and the cycle counter live (R).
// cpu/handlers.h lists them in the opcode map, named by the operation they carry out.
#define ZX_OP(name) \
    template <Access Hooks, class R> \
    ZX_ALWAYS_INLINE void name([[maybe_unused]] R& cpu, [[maybe_unused]] unsigned op)

// Fetch and dispatch of one instruction: what cpu_step does when no hook is active.
ZX_ALWAYS_INLINE void execute_instruction() {
    ++instructions_executed;
    current_opcode = fetch_byte();
    opcode_table[current_opcode]();
}

// Runs instructions with pc and cycle_counter in host registers, no hook on, until
// cycle_counter reaches plain_run_limit (at least one instruction). The run is one
// function built for each kind of access (cpu/plain_run.cpp); the loop calls the plain
// build itself, with no call between.
template <Access Build, class Regs>
void run_plain_build();
extern template void run_plain_build<Access::Plain, HostRegs>();
extern template void run_plain_build<Access::Logged, LoggedRegs>();
inline void run_plain() { run_plain_build<Access::Plain, HostRegs>(); }
// The loop's pass while the debugger follows the program: the logged run (the plain run
// with the log's marks and the reports of calls and returns) while no other memory hook is
// on, else the watched handlers of opcode_table.
void run_watched();

// ---- Following the program: the reports of the Logged and Watched builds ----
// The stack pointer as the stack mode uses it: SPH:SPL, or SPL alone (0-FFh).
ZX_ALWAYS_INLINE uint16_t stack_top();
// A call from site to target, its return address just pushed: after the call's cycles,
// which belong to the caller.
template <Access Hooks, class R>
ZX_ALWAYS_INLINE void report_call(R& cpu, uint16_t site, uint16_t target) {
    if (logged(Hooks)) watch_call(site, target, cpu.cycles());
}
// A RET or IRET, its return address popped: after its cycles, which belong to the function
// it returns from.
template <Access Hooks, class R>
ZX_ALWAYS_INLINE void report_return(R& cpu, bool from_interrupt) {
    if (logged(Hooks)) watch_return(from_interrupt, cpu.cycles());
}
// POP and POPW: the pointer rose from `from`, after the instruction's cycles.
template <Access Hooks, class R>
ZX_ALWAYS_INLINE void report_pop(R& cpu, uint16_t from) {
    if (logged(Hooks)) watch_stack_rose(from, cpu.time());
}
// The build of the accesses of the rare forms that every build makes with their hooks
// (a second build would save the plain run nothing worth it): Hooked, or the logged
// build's own.
constexpr Access at_least_hooked(Access a) { return logged(a) ? a : Access::Hooked; }
// HALT and STOP: the CPU halts after the instruction's cycles.
template <Access Hooks, class R>
ZX_ALWAYS_INLINE void report_halt(R& cpu) {
    if (logged(Hooks)) watch_halt(true, cpu.time());
}

// Working register k (0-15) of the machine's window (MachineRegs::working).
ZX_ALWAYS_INLINE uint8_t& working_reg(unsigned k) { return *MachineRegs().working(k); }

// The stack: 16-bit SPH:SPL when SYS bit 6 is set, else SPL in internal RAM page 0.
void stack_push(uint8_t v);
uint8_t stack_pop();
void stack_push_word(uint16_t w);
uint16_t stack_pop_word();

// ---- Internal RAM bytes 00h-FFh: the short space, page 0 and the working registers ----

template <Access Hooks = Access::Hooked>
ZX_ALWAYS_INLINE uint8_t short_space_read(uint8_t a) {
    const uint8_t v = INTERNAL_RAM[a];
    if (hooked(Hooks) && ZX_UNLIKELY(breakpoint_count)) check_mem_read_bp(a, v);
    if (logged(Hooks)) mark(log_of(INTERNAL_RAM + a), LOG_READ);
    return v;
}
// A direct internal RAM store: the write-breakpoint test is its only hook.
template <Access Hooks = Access::Hooked>
ZX_ALWAYS_INLINE void short_space_write(uint8_t a, uint8_t v) {
    if (hooked(Hooks) && ZX_UNLIKELY(breakpoint_count)) check_mem_write_bp(a, v);
    if (logged(Hooks)) mark(log_of(INTERNAL_RAM + a), LOG_WRITE);
    INTERNAL_RAM[a] = v;
}

// Stack mode: SYS bit 6 set selects the 16-bit stack pointer SPH:SPL. Costs of the stack
// instructions depend on it.
ZX_ALWAYS_INLINE bool stack_mode16() { return (reg_file[SYS] & 0x40) != 0; }
ZX_ALWAYS_INLINE uint16_t stack_pointer16() { return static_cast<uint16_t>((reg_file[SPH] << 8) | reg_file[SPL]); }
ZX_ALWAYS_INLINE void set_stack_pointer16(uint16_t sp) {
    reg_file[SPH] = static_cast<uint8_t>(sp >> 8);
    reg_file[SPL] = static_cast<uint8_t>(sp);
}
ZX_ALWAYS_INLINE uint16_t stack_top() { return stack_mode16() ? stack_pointer16() : reg_file[SPL]; }
// The address `bytes` above the stack pointer, wrapped as the stack mode wraps.
ZX_ALWAYS_INLINE uint16_t stack_above(uint16_t sp, unsigned bytes) {
    return stack_mode16() ? static_cast<uint16_t>(sp + bytes) : static_cast<uint8_t>(sp + bytes);
}

// The same operations in line, by Hooks (see the handler builds above). The stack grows
// downwards and the pointer addresses the last byte pushed. The 8-bit stack lies in
// logical page 0, which is always internal RAM (no MMU window, BRAM or ROM reaches it), so
// its bytes are accessed as the short space, with the same breakpoint tests.
//
// Each charges cycles8 or cycles16 to r for the stack mode it ran in: an instruction
// whose cost depends on the mode charges it inside the mode's branch, where it is a
// constant, rather than testing the mode a second time. Without r they charge nothing.
struct NoCharge {
    void add_cycles(unsigned) {}
};

template <Access Hooks, class R = NoCharge>
ZX_ALWAYS_INLINE void push_byte(uint8_t v, R&& r = R(), unsigned cycles8 = 0, unsigned cycles16 = 0) {
    if (stack_mode16()) {
        const uint16_t at = static_cast<uint16_t>(stack_pointer16() - 1);
        set_stack_pointer16(at);
        cpu_write<Hooks>(at, v);
        r.add_cycles(cycles16);
    } else {
        const uint8_t at = static_cast<uint8_t>(reg_file[SPL] - 1);
        reg_file[SPL] = at;
        short_space_write<Hooks>(at, v);
        r.add_cycles(cycles8);
    }
}

template <Access Hooks, class R = NoCharge>
ZX_ALWAYS_INLINE uint8_t pop_byte(R&& r = R(), unsigned cycles8 = 0, unsigned cycles16 = 0) {
    if (stack_mode16()) {
        const uint16_t at = stack_pointer16();
        const uint8_t v = cpu_read<Hooks>(at);
        set_stack_pointer16(static_cast<uint16_t>(at + 1));
        r.add_cycles(cycles16);
        return v;
    }
    const uint8_t at = reg_file[SPL];
    const uint8_t v = short_space_read<Hooks>(at);
    reg_file[SPL] = static_cast<uint8_t>(at + 1);
    r.add_cycles(cycles8);
    return v;
}

// A word is pushed as one frame: high byte at the lowered pointer, low byte above it (in
// the 8-bit stack at (SPL + 1) & FFh).
template <Access Hooks, class R = NoCharge>
ZX_ALWAYS_INLINE void push_word(uint16_t w, R&& r = R(), unsigned cycles8 = 0, unsigned cycles16 = 0) {
    if (stack_mode16()) {
        const uint16_t at = static_cast<uint16_t>(stack_pointer16() - 2);
        set_stack_pointer16(at);
        cpu_write_word<Hooks>(at, w);
        r.add_cycles(cycles16);
    } else {
        const uint8_t at = static_cast<uint8_t>(reg_file[SPL] - 2);
        reg_file[SPL] = at;
        short_space_write<Hooks>(at, static_cast<uint8_t>(w >> 8));
        short_space_write<Hooks>(static_cast<uint8_t>(at + 1), static_cast<uint8_t>(w));
        r.add_cycles(cycles8);
    }
}

template <Access Hooks, class R = NoCharge>
ZX_ALWAYS_INLINE uint16_t pop_word(R&& r = R(), unsigned cycles8 = 0, unsigned cycles16 = 0) {
    if (stack_mode16()) {
        const uint16_t sp = stack_pointer16();
        const uint16_t w = cpu_read_word<Hooks>(sp);
        set_stack_pointer16(static_cast<uint16_t>(sp + 2));
        r.add_cycles(cycles16);
        return w;
    }
    const uint8_t sp = reg_file[SPL];
    const uint16_t hi = short_space_read<Hooks>(sp);
    const uint8_t lo = short_space_read<Hooks>(static_cast<uint8_t>(sp + 1));
    reg_file[SPL] = static_cast<uint8_t>(sp + 2);
    r.add_cycles(cycles8);
    return static_cast<uint16_t>((hi << 8) | lo);
}
