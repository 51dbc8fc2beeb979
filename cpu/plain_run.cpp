// The loop's plain run: while no hook is on, instructions run back to back in one
// function, every handler in line, with pc, the cycle counter and PS1 in host registers
// (HostRegs). It ends when cycle_counter reaches plain_run_limit: at the next
// housekeeping point, or after the instruction that turned a hook on or called outside
// the CPU. The logged run is the same function built with the marks of the code/data
// log and the reports of calls and returns (LoggedRegs, Access::Logged).
#include "cpu/cpu.h"
#include "cpu/handlers.h"

PlainRunMemory plain_run_memory;

namespace {
// An instruction that starts in the last bytes of its page, whose operand bytes may come
// from the next page's mapping (or from 0000h after FFFFh): it runs through
// opcode_table, which fetches by address. pc, the counter and PS1 are handed over. The run
// goes on after it unless it ended the loop's pass (it called outside the CPU, or
// turned a hook on): then plain_run_limit is 0.
template <class Regs>
ZX_ALWAYS_INLINE void run_at_page_end(Regs& cpu) {
    cpu.hand_over();
    ++instructions_executed;
    current_opcode = fetch_byte();
    opcode_table[current_opcode]();
    cpu = Regs(cpu.tables);
    cpu.opcode = current_opcode;
}
}  // namespace

#if defined(__GNUC__) && !defined(ZX_PLAIN_SWITCH)
// Threaded dispatch (GCC and Clang take the address of a label; ZX_PLAIN_SWITCH asks for
// the switch below instead): every handler ends with
// its own test of the limit, fetch and indirect jump to the next handler, so that an
// instruction costs no jump back to a shared dispatch and no switch bounds arithmetic.
// Each handler gets its opcode as a constant, so that a handler of a range of opcodes
// decodes its operand bits at compile time; current_opcode is handed over with pc
// (HostRegs::leave), so it is stored only where the run ends or calls outside the CPU.
#define ZX_PLAIN_LABEL(code, handler) &&op_##code,
#define ZX_PLAIN_BODY(code, handler)       \
    op_##code:                             \
    cpu.opcode = code;                     \
    cpu.count_instruction();               \
    cpu_ops::handler<Build>(cpu, code);    \
    if (ZX_UNLIKELY(cpu.run_ends())) goto done; \
    ZX_PLAIN_NEXT();

template <Access Build, class Regs>
void run_plain_build() {
    // The handlers and a copy of the flag tables in one object, whose address stays in
    // a host register for the whole run: left a constant, the compiler forms it anew (a
    // lea from pc) before every indirect jump and every table load.
    struct RunTables {
        void* handlers[256];
        flags_detail::Tables flags;
    };
    static const RunTables tables = {{ZX_OPCODE_MAP(ZX_PLAIN_LABEL)}, {}};
    const RunTables* run_tables = &tables;
    asm("" : "+r"(run_tables));
    void* const* handlers = run_tables->handlers;
    Regs cpu(&run_tables->flags);
#define ZX_PLAIN_NEXT()                                 \
    do {                                                \
        if (ZX_UNLIKELY(!cpu.in_page())) goto page_end; \
        goto* handlers[cpu.fetch_opcode()];             \
    } while (0)
    ZX_PLAIN_NEXT();
    ZX_OPCODE_MAP(ZX_PLAIN_BODY)
page_end:
    // ip ran off its page, or the next instruction starts in the page's last bytes.
    cpu.derive(cpu.pc());
    if (cpu.in_page()) goto* handlers[cpu.fetch_opcode()];
    run_at_page_end(cpu);
    if (!cpu.run_ends()) ZX_PLAIN_NEXT();
done:
    cpu.leave();
#undef ZX_PLAIN_NEXT
}
#else
// Each case passes its opcode as a constant, as above.
#define ZX_PLAIN_CASE(code, handler)        \
    case code:                              \
        cpu.opcode = code;                  \
        cpu.count_instruction();            \
        cpu_ops::handler<Build>(cpu, code); \
        break;

template <Access Build, class Regs>
void run_plain_build() {
    Regs cpu(&flags_detail::tables);
    do {
        if (ZX_UNLIKELY(!cpu.in_page())) {
            cpu.derive(cpu.pc());
            if (!cpu.in_page()) {
                run_at_page_end(cpu);
                continue;
            }
        }
        switch (cpu.fetch_opcode()) { ZX_OPCODE_MAP(ZX_PLAIN_CASE) }
    } while (!cpu.run_ends());
    cpu.leave();
}
#endif

template void run_plain_build<Access::Plain, HostRegs>();
template void run_plain_build<Access::Logged, LoggedRegs>();

void run_watched() {
    if (!breakpoint_count && !bram_enabled && !mbox_wrrom) {
        run_plain_build<Access::Logged, LoggedRegs>();
        // An instruction that wrote the stack pointer ended the run.
        if (ZX_UNLIKELY(stack_moved)) finish_stack_move();
    } else {
        // The watched handlers of opcode_table, with every hook.
        do execute_instruction();
        while (cycle_counter < plain_run_limit);
    }
}
