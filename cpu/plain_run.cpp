// The loop's plain run: while no hook is on, instructions run back to back in one
// function, every handler in line, with pc and the cycle counter in host registers
// (HostRegs). It ends when cycle_counter reaches plain_run_limit: at the next
// housekeeping point, or after the instruction that turned a hook on or called outside
// the CPU.
#include "cpu/cpu.h"
#include "cpu/handlers.h"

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
    cpu_ops::handler<false>(cpu, code);    \
    if (ZX_UNLIKELY(cpu.cycles >= cpu.limit)) goto done; \
    ZX_PLAIN_NEXT();

void run_plain() {
    static void* const handlers[256] = {ZX_OPCODE_MAP(ZX_PLAIN_LABEL)};
    HostRegs cpu{pc, cycle_counter, plain_run_limit};
#define ZX_PLAIN_NEXT()                                                                      \
    do {                                                                                     \
        ++instructions_executed;                                                             \
        goto* handlers[cpu.fetch_byte()];                                                    \
    } while (0)
    ZX_PLAIN_NEXT();
    ZX_OPCODE_MAP(ZX_PLAIN_BODY)
done:
    cpu.leave();
#undef ZX_PLAIN_NEXT
}
#else
// Each case passes its opcode as a constant, as above.
#define ZX_PLAIN_CASE(code, handler)        \
    case code:                              \
        cpu.opcode = code;                  \
        cpu_ops::handler<false>(cpu, code); \
        break;

void run_plain() {
    HostRegs cpu{pc, cycle_counter, plain_run_limit};
    do {
        ++instructions_executed;
        switch (cpu.fetch_byte()) { ZX_OPCODE_MAP(ZX_PLAIN_CASE) }
    } while (cpu.cycles < cpu.limit);
    cpu.leave();
}
#endif
