// Interrupt sources, their acceptance and entry, and the two timers and the clock
// timer as the timer registers program them.
#include "core/interrupts.h"

#include "core/debug_hooks.h"
#include "core/loop.h"
#include "core/machine.h"
#include "core/registers.h"
#include "core/serial.h"
#include "core/snapshot.h"
#include "cpu/cpu.h"

// Sources 0-7 request through IR0 (bit 7 down to bit 0), 8-13 through IR1; 14 and 15
// are non-maskable and have no request bit. Priority 0 is never accepted.
const InterruptSource interrupt_sources[16] = {
    {"DMA", IR0, 0x80, 8, 0x1000},
    {"TIMER 0", IR0, 0x40, 8, 0x1002},
    {"TYPE 2?", IR0, 0x20, 0, 0x1004},
    {"EXTERNAL", IR0, 0x10, 7, 0x1006},
    {"UART", IR0, 0x08, 6, 0x1008},
    {"TYPE 5?", IR0, 0x04, 0, 0x100A},
    {"TYPE 6", IR0, 0x02, 0, 0x100C},
    {"LCDC", IR0, 0x01, 5, 0x100E},
    {"TYPE 8?", IR1, 0x80, 0, 0x1010},
    {"TIMER 1", IR1, 0x40, 4, 0x1012},
    {"TYPE 10?", IR1, 0x20, 0, 0x1014},
    {"CLOCK", IR1, 0x10, 3, 0x1016},
    {"TYPE 12?", IR1, 0x08, 0, 0x1018},
    {"PIO", IR1, 0x04, 2, 0x101A},
    {"WATCHDOG", 0, 0x00, 0, 0x101C},
    {"NMI/ILLEGAL", 0, 0x00, 0, 0x101E},
};

bool tm0_running, tm1_running;
int32_t tm0_reload = -1, tm1_reload = -1;
int32_t tm0_counter, tm1_counter;
int32_t clock_step, clock_counter = -1, clock_reload = -1;
uint64_t interrupt_entries;

namespace {

// The current interrupt level: PS0 bits 2-0.
inline unsigned level() { return reg_file[PS0] & 7u; }

// The pushes and the vector load shared by maskable and non-maskable entries:
// return address, then PS1; the handler address is read low byte first. While the
// debugger follows the program the accesses are logged and the entry reported.
template <Access Hooks>
void push_frame_and_vector(int n) {
    const uint16_t from = pc;
    ++interrupt_entries;
    push_word<Hooks>(pc);
    push_byte<Hooks>(reg_file[PS1]);
    uint16_t vector = interrupt_sources[n].vector;
    uint8_t lo = cpu_read<Hooks>(static_cast<uint16_t>(vector + 1));
    uint8_t hi = cpu_read<Hooks>(vector);
    pc = static_cast<uint16_t>((hi << 8) | lo);
    reg_file[PS1] &= static_cast<uint8_t>(~FLAG_I);
    if (logged(Hooks)) watch_interrupt(n, from, machine_time(cycle_counter));
}

void push_frame_and_vector(int n) {
    if (ZX_UNLIKELY(watch_active))
        push_frame_and_vector<Access::Watched>(n);
    else
        push_frame_and_vector<Access::Hooked>(n);
}

// Prescaler of a timer control register, bits 2-0: 1, then 512 doubling to 32768.
int32_t prescaler(uint8_t control) {
    unsigned p = control & 7u;
    return p == 0 ? 1 : (256 << p);
}

// Control bit 7 clear stops the timer (its counter is kept); set, the period is
// data x prescaler x unit cycles, at least one, and the count restarts.
void program_timer(uint8_t control, uint8_t data, int32_t unit, bool& running, int32_t& reload,
                   int32_t& counter) {
    if (!(control & 0x80)) {
        running = false;
        reload = -1;
        return;
    }
    const int32_t period = static_cast<int32_t>(data) * prescaler(control) * unit;
    running = true;
    reload = counter = period == 0 ? 1 : period;
}

}  // namespace

// ---- Acceptance and entry ----

void enter_interrupt(int n) {
    // An acceptable request ends HALT and STOP even with interrupts disabled.
    if (ZX_UNLIKELY(watch_active) && halt_state) watch_halt(false, machine_time(cycle_counter));
    halt_state = 0;
    if (!(reg_file[PS1] & FLAG_I)) return;
    const InterruptSource& source = interrupt_sources[n];
    if (source.request_reg) reg_file[source.request_reg] &= static_cast<uint8_t>(~source.request_bit);
    if (tracing(TRACE_INT)) trace_interrupt(n);
    push_frame_and_vector(n);
}

namespace {
// The scan of service_interrupts once an enabled request exists (m1, m0: the snapshot):
// out of line, so that the common line end with nothing requested saves no registers.
ZX_NOINLINE void enter_acceptable(uint8_t m1, uint8_t m0) {
    const unsigned l = level();
    // IR1 sources first (15 down to 8), then IR0 (7 down to 0). The first entry clears
    // I, so later acceptable sources only end a halt and stay pending.
    for (int n = 15; n >= 0; --n) {
        const InterruptSource& source = interrupt_sources[n];
        const uint8_t m = n >= 8 ? m1 : m0;
        if (l < source.priority && (m & source.request_bit)) enter_interrupt(n);
    }
}
}  // namespace

void service_interrupts() {
    const uint8_t m1 = reg_file[IR1] & reg_file[IE1];
    const uint8_t m0 = reg_file[IR0] & reg_file[IE0];
    if (m0 | m1) enter_acceptable(m1, m0);  // at most line ends nothing enabled is requested
}

void timer0_interrupt() {
    if (level() < 8 && (reg_file[IE0] & reg_file[IR0] & 0x40)) enter_interrupt(1);
}

void timer1_interrupt() {
    if (level() < 4 && (reg_file[IE1] & reg_file[IR1] & 0x40)) enter_interrupt(9);
}

void dma_interrupt() {
    reg_file[IR0] |= 0x80;
    if (level() < 8 && (reg_file[IE0] & reg_file[IR0] & 0x80)) enter_interrupt(0);
}

void raise_interrupt(uint8_t n) {
    if (n < 14) {
        const InterruptSource& source = interrupt_sources[n];
        reg_file[source.request_reg] |= source.request_bit;
    }
    if (n == 14 || n == 15) {
        // Non-maskable: entered at once, whatever I, the level and the halt say.
        if (n == 15 && mbox_illegalinst) debug_mbox(2, static_cast<uint16_t>(pc - 1));
        push_frame_and_vector(n);
        if (tracing(TRACE_INT)) trace_interrupt(n);
        return;
    }
    service_interrupts();
}

void timer_state(StateArchive& a) {
    a.field(tm0_running);
    a.field(tm1_running);
    a.field(tm0_reload);
    a.field(tm1_reload);
    a.field(tm0_counter);
    a.field(tm1_counter);
    a.field(clock_step);
    a.field(clock_counter);
    a.field(clock_reload);
}

// ---- Timer programming (after writes of TM0C/TM0D, TM1C/TM1D, CLKT) ----

void timer0_program() {
    program_timer(reg_file[TM0C], reg_file[TM0D], 30, tm0_running, tm0_reload, tm0_counter);
    // The UART's baud rate comes from TM0D: an open link takes the new rate.
    if (tm0_running && link_open) {
        serial_close();
        serial_open(link_port);
    }
}

void timer1_program() {
    program_timer(reg_file[TM1C], reg_file[TM1D], 2, tm1_running, tm1_reload, tm1_counter);
}

void clock_timer_program(uint8_t v) {
    if (v & 0x80) {
        clock_step = 1;
        clock_reload = clock_counter = (v & 0x40) ? 3600 : 60;
    } else {
        clock_step = 0;
        clock_reload = clock_counter = -1;
    }
}
