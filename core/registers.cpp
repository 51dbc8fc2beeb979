// The register file's I/O dispatch. Every register-operand access of the CPU, the
// reset, the state loader, the scripts and the register window go through read_reg and
// write_reg, which map R0-R15 onto internal RAM and apply the I/O side effects.
#include "core/registers.h"

#include "core/debug_hooks.h"
#include "core/interrupts.h"
#include "core/loop.h"
#include "core/machine.h"
#include "core/serial.h"
#include "cpu/cpu.h"
#include "core/snapshot.h"
#include "sound/sound.h"
#include "video/dma.h"
#include "video/lcd.h"

uint16_t key_matrix[15];
uint8_t port_input_latch[4];

namespace {

// Internal RAM address of working register r in the window PS0 selects.
inline uint8_t working_address(uint8_t r) { return static_cast<uint8_t>((reg_file[PS0] & 0xF8u) + r); }

// What the CPU reads from port n (P0-P3): keypad scan for P0/P1, latches for P2/P3,
// with output bit pairs replaced by the port register.
uint8_t port_value(unsigned n) {
    const uint8_t p1 = reg_file[P1], p2 = reg_file[P2], p3 = reg_file[P3];
    // Scan lines: bits 0-5 from P1 bits 2-7, bits 6-13 from P2, bit 14 from P3 bit 4.
    const unsigned select = ((((p3 & 0x10u) << 4) | p2) << 6) | (p1 >> 2);
    unsigned w = ((port_input_latch[1] & 0xFCu) << 8) | 0x03FFu;
    for (unsigned k = 0; k < 15; ++k)
        if (!(select & (1u << k))) w &= key_matrix[k];

    if (n == 3) return p3;  // P3 reads back its own register
    uint8_t in = n == 0 ? static_cast<uint8_t>(w) : n == 1 ? static_cast<uint8_t>(w >> 8) : port_input_latch[2];
    const uint8_t dir = reg_file[P0C + n];
    const uint8_t out = reg_file[P0 + n];
    for (unsigned i = 0; i < 4; ++i) {
        if (((dir >> (2 * i)) & 3u) >= 2) {
            const uint8_t mask = static_cast<uint8_t>(3u << (2 * i));
            in = static_cast<uint8_t>((in & ~mask) | (out & mask));
        }
    }
    return in;
}

}  // namespace

void input_port_state(StateArchive& a) {
    a.field(key_matrix);
    a.field(port_input_latch);
}

uint8_t read_reg(uint8_t r) {
    r &= 0x7F;
    if (r < 0x10) {
        const uint8_t a = working_address(r);
        const uint8_t v = INTERNAL_RAM[a];
        if (breakpoint_count) check_mem_read_bp(a, v);
        return v;
    }
    switch (r) {
    case P0: case P1: case P2: case P3: {
        const uint8_t v = port_value(r - P0);
        if (breakpoint_count) check_reg_read_bp(r, v);
        return v;
    }
    case UARTR:
        if (tracing(TRACE_UART)) trace_uart("Read ", reg_file[UARTR], " from UARTR");
        reg_file[UARTS] &= 0xFE;  // receive data taken
        break;
    case UARTS: {
        const uint8_t v = reg_file[UARTS];
        if (tracing(TRACE_UART)) trace_uart("Read ", v, " from UARTS");
        reg_file[UARTS] = v & 0xE3;  // error flags clear on read
        return v;
    }
    default:
        break;
    }
    if (breakpoint_count) check_reg_read_bp(r, reg_file[r]);
    return reg_file[r];
}

void write_reg(uint8_t r, uint8_t v) {
    r &= 0x7F;
    const uint8_t old = reg_file[r];
    reg_file[r] = v;
    if (r < 0x10) {
        const uint8_t a = working_address(r);
        if (breakpoint_count) check_mem_write_bp(a, v);
        INTERNAL_RAM[a] = v;
        return;
    }
    if (breakpoint_count) check_reg_write_bp(r, v);

    switch (r) {
    case MMU0: case MMU1: case MMU2: case MMU3: case MMU4:
        mmu_write(r - MMU0, v);
        break;
    case SYS:
        // A new stack mode leaves no frame of the old stack.
        if (watch_active && ((old ^ v) & 0x40)) watch_restart(machine_time(cycle_counter), machine_time(cycle_counter));
        break;
    case SPH: case SPL:
        // The debugger looks at the pointer when the instruction has ended.
        if (watch_active && !stack_moved) {
            stack_moved = true;
            stack_before = (reg_file[SYS] & 0x40) ? static_cast<uint16_t>(r == SPH ? (old << 8) | reg_file[SPL]
                                                                                  : (reg_file[SPH] << 8) | old)
                                                 : (r == SPL ? old : reg_file[SPL]);
        }
        break;
    case UARTT:
        if (tracing(TRACE_UART)) trace_uart("UARTT=", v, "");
        if (reg_file[UARTC] & 0x10) {
            reg_file[UARTS] &= 0xFD;  // transmitter busy until the next poll
            serial_send();
        }
        break;
    case UARTR: case UARTS:
        reg_file[r] = old;  // read-only
        break;
    case UARTC:
        if (tracing(TRACE_UART)) trace_uart("UARTC=", v, "");
        serial_close();
        serial_open(link_port);
        break;
    case LCH:
        lcd_write_lch(v, old);
        break;
    case LCV:
        lcd_write_lcv(v, old);
        break;
    case DMPL:
        dma_set_palette(v);
        break;
    case TM0C: case TM0D:
        timer0_program();
        break;
    case TM1C: case TM1D:
        timer1_program();
        break;
    case CLKT:
        clock_timer_program(v);
        break;
    default:
        // 40h-4Fh and 55h-7Fh: the sound generator, WDT and WDTC included.
        if (r >= SGC) queue_sound_write(static_cast<uint8_t>(r - SGC), v);
        break;
    }
}
