// libFuzzer target: a random machine (registers, CPU position, every RAM byte and the ROM
// banks in the windows) run through the emulation loop twice from the same start, under
// ASan and UBSan:
//   A: as the loop runs with no debugger hook: the plain run (cpu/plain_run.cpp), or the
//      table dispatch when BRAM or the write-to-ROM message puts a memory hook on;
//   B: every instruction through cpu_step and opcode_table with debugger hooks on:
//      breakpoints of every kind (a stop is answered with Run at once), the trace into a
//      temporary file, or both; with neither, one disabled breakpoint, which keeps the
//      hooks on without ever stopping.
// The hooks only watch: both runs must end with the same machine.
//
// Input: flags, trace options, housekeeping points, a 4-byte seed for the memory
// contents, pc, cycle counter, line counter, the register values of `start_registers`,
// a breakpoint count and six bytes per breakpoint; the rest is code placed at pc.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/interrupts.h"
#include "core/loop.h"
#include "core/machine.h"
#include "core/registers.h"
#include "cpu/cpu.h"
#include "debugger/breakpoints.h"
#include "debugger/format.h"
#include "debugger/trace.h"
#include "fuzz_machine.h"
#include "fuzz_support.h"
#include "sound/sound.h"
#include "video/dma.h"
#include "video/lcd.h"

namespace {

enum Flag : uint8_t {
    TRACE = 0x01, BREAKPOINTS = 0x02, BRAM_ON = 0x04, MBOX_WRROM = 0x08, MBOX_ILLEGAL = 0x10, HEX_OFF = 0x20,
};

// Written through write_reg in this order, after the reset, with their side effects.
constexpr uint8_t start_registers[] = {
    SYS, PS0, PS1, SPH, SPL, IE0, IE1, MMU0, MMU1, MMU2, MMU3, MMU4, TM0C, TM0D, TM1C, TM1D,
    CLKT, LCH, LCV, DMPL, SGC, SG0L, SG0TH, SG0TL, SG1L, SG1TH, SG1TL, SG2L, SG2TH, SG2TL,
};
constexpr std::size_t HEADER = 1 + 1 + 1 + 4 + 2 + 2 + 2 + sizeof start_registers + 1;  // then breakpoints
constexpr std::size_t BREAKPOINT_BYTES = 6;
constexpr unsigned MAX_INPUT_BREAKPOINTS = 16;
constexpr uint64_t MAX_INSTRUCTIONS = 12000;  // a run ends at the first point after these

// Contents of every RAM region and of the ROM banks that MMU0-MMU4 show at the start,
// made from the seed (the same for both runs).
struct Regions {
    uint8_t* const* memory;
    std::size_t size;
};
const Regions ram_regions[] = {
    {&INTERNAL_RAM, INTERNAL_RAM_SIZE}, {&EXTERNAL_RAM, EXTERNAL_RAM_SIZE}, {&DUMMY_MEM, DUMMY_MEM_SIZE},
    {&VIDEO_RAM, VIDEO_RAM_SIZE},       {&BRAM, BRAM_SIZE},                 {&BRAM_OTHER, BRAM_OTHER_SIZE},
};
constexpr std::size_t RAM_BYTES =
    INTERNAL_RAM_SIZE + EXTERNAL_RAM_SIZE + DUMMY_MEM_SIZE + VIDEO_RAM_SIZE + BRAM_SIZE + BRAM_OTHER_SIZE;
constexpr std::size_t BANK_SIZE = 8192;
constexpr std::size_t START_BANKS = 5;
uint8_t random_bytes[RAM_BYTES + START_BANKS * BANK_SIZE];

void make_random_bytes(uint64_t seed) {
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (std::size_t i = 0; i < sizeof random_bytes; i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(random_bytes + i, &x, std::min<std::size_t>(8, sizeof random_bytes - i));
    }
}

// ROM stays FFh between inputs: the banks and bytes an input fills are put back after it.
std::vector<uint32_t> rom_dirty;  // physical offsets of filled bytes, or bank * BANK_SIZE | 1 << 31
constexpr uint32_t WHOLE_BANK = 1u << 31;

void restore_rom() {
    for (uint32_t d : rom_dirty) {
        if (d & WHOLE_BANK) std::memset(EXTERNAL_ROM + (d & ~WHOLE_BANK), 0xFF, BANK_SIZE);
        else EXTERNAL_ROM[d] = 0xFF;
    }
    rom_dirty.clear();
}

// Places a byte at logical address a where the CPU fetches it (ROM windows included).
void place_code(uint16_t a, uint8_t v) {
    uint8_t* p = read_pages[a >> 12] + (a & 0x0FFF);
    if (p >= EXTERNAL_ROM && p < EXTERNAL_ROM + EXTERNAL_ROM_SIZE)
        rom_dirty.push_back(static_cast<uint32_t>(p - EXTERNAL_ROM));
    *p = v;
}

struct Input {
    const uint8_t* data;
    std::size_t size;
    uint8_t flags() const { return data[0]; }
    uint8_t trace_options() const { return data[1]; }
    unsigned points() const { return 8 + data[2] % 72; }
    uint64_t seed() const { return uint64_t(data[3]) << 24 | data[4] << 16 | data[5] << 8 | data[6]; }
    uint16_t word(std::size_t at) const { return static_cast<uint16_t>(data[at] << 8 | data[at + 1]); }
    uint8_t reg(std::size_t k) const { return data[13 + k]; }
    unsigned breakpoint_count() const {
        const unsigned wanted = data[HEADER - 1] % (MAX_INPUT_BREAKPOINTS + 1);
        return std::min<unsigned>(wanted, static_cast<unsigned>((size - HEADER) / BREAKPOINT_BYTES));
    }
    std::size_t code_start() const { return HEADER + breakpoint_count() * BREAKPOINT_BYTES; }
};

// The start machine of both runs, from the input alone.
void set_up(const Input& in) {
    fuzz_machine_reset();
    // The reset above mapped bank 0 everywhere: the banks that MMU0-MMU4 will show are
    // filled before the registers are written.
    const uint8_t* from = random_bytes;
    for (const Regions& r : ram_regions) {
        std::memcpy(*r.memory, from, r.size);
        from += r.size;
    }
    for (std::size_t n = 0; n < START_BANKS; ++n) {
        const uint8_t bank = in.reg(7 + n);  // MMU0 .. MMU4 in start_registers
        std::memcpy(EXTERNAL_ROM + bank * BANK_SIZE, from + n * BANK_SIZE, BANK_SIZE);
        rom_dirty.push_back(WHOLE_BANK | static_cast<uint32_t>(bank * BANK_SIZE));
    }
    for (std::size_t k = 0; k < sizeof start_registers; ++k) write_reg(start_registers[k], in.reg(k));
    mbox_wrrom = in.flags() & MBOX_WRROM;
    mbox_illegalinst = in.flags() & MBOX_ILLEGAL;
    hex_display = !(in.flags() & HEX_OFF);
    if (in.flags() & BRAM_ON) {
        bram_enabled = true;
        bram_bank = in.reg(0) & 0x0F;
        BRAM_OTHER[9] = bram_bank;
        remap_bram();
    }
    pc = in.word(7);
    cycle_counter = static_cast<uint16_t>(in.word(9) % LINE_CYCLES);
    line_count = static_cast<uint16_t>(in.word(11) % (FRAME_LINES + 4));
    uint16_t at = pc;
    for (std::size_t i = in.code_start(); i < in.size; ++i) place_code(at++, in.data[i]);
}

// Every kind of breakpoint, at addresses and values from the input.
void add_breakpoints(const Input& in) {
    const uint8_t* b = in.data + HEADER;
    for (unsigned n = 0; n < in.breakpoint_count(); ++n, b += BREAKPOINT_BYTES) {
        uint8_t type = static_cast<uint8_t>(1 + b[0] % BP_WRITE_PMEM);  // kinds 01h-0Bh
        if (type == BP_EXEC && (b[0] & 0x40)) type = BP_EXEC_PHYSICAL;
        if (b[0] & 0x80) type |= BP_DISABLED;
        const uint32_t address = (uint32_t(b[1]) << 16 | b[2] << 8 | b[3]) & 0x1FFFFF;
        add_breakpoint(address, type, (b[5] & 1) ? BP_ANY_VALUE : b[4], false);
    }
}

// What a run leaves: the CPU, the loop, timers, LCD, blitter palette, sound and memory.
struct Machine {
    uint16_t pc, cycles, line, next_event, line_cycles;
    uint8_t halt, opcode, lcd_width, lcd_height, palette[4], bram_bank;
    bool bram_enabled, link_open;
    uint64_t instructions;
    int32_t timers[5];
    uint32_t samples;
    std::vector<uint8_t> memory;  // register file, every RAM region, the sound state

    static Machine take(uint64_t instructions_before) {
        Machine m{::pc,
                  cycle_counter,
                  line_count,
                  ::next_event,
                  ::line_cycles,
                  halt_state,
                  current_opcode,
                  ::lcd_width,
                  ::lcd_height,
                  {dma_palette[0], dma_palette[1], dma_palette[2], dma_palette[3]},
                  ::bram_bank,
                  ::bram_enabled,
                  ::link_open,
                  instructions_executed - instructions_before,
                  {tm0_counter, tm1_counter, clock_counter, tm0_reload, tm1_reload},
                  samples_per_frame,
                  {}};
        auto add = [&m](const void* p, std::size_t n) {
            const auto* b = static_cast<const uint8_t*>(p);
            m.memory.insert(m.memory.end(), b, b + n);
        };
        add(reg_file, REG_FILE_SIZE);
        for (const Regions& r : ram_regions) add(*r.memory, r.size);
        add(sound_regs, sizeof sound_regs);
        add(wave_table, sizeof wave_table);
        add(phase_step, sizeof phase_step);
        add(tone_phase, sizeof tone_phase);
        add(&noise_phase, sizeof noise_phase);
        add(&noise_register, sizeof noise_register);
        add(sound_mix, std::min<std::size_t>(samples_per_frame, SOUND_MIX_BYTES));
        for (uint32_t i = 0; i < sound_queue_length(); ++i) {
            const sound_event e = sound_queue_entry(i);
            add(&e.index, 1);
            add(&e.value, 1);
            add(&e.time, sizeof e.time);
        }
        return m;
    }
    bool operator==(const Machine& o) const {
        return pc == o.pc && cycles == o.cycles && line == o.line && next_event == o.next_event &&
               line_cycles == o.line_cycles && halt == o.halt && opcode == o.opcode && lcd_width == o.lcd_width &&
               lcd_height == o.lcd_height && std::memcmp(palette, o.palette, sizeof palette) == 0 &&
               bram_bank == o.bram_bank && bram_enabled == o.bram_enabled && link_open == o.link_open &&
               instructions == o.instructions && std::memcmp(timers, o.timers, sizeof timers) == 0 &&
               samples == o.samples && memory == o.memory;
    }
};

// The first difference, for the crash report.
void report_difference(const Machine& a, const Machine& b) {
    std::fprintf(stderr, "runs differ: pc %04X/%04X cycles %u/%u line %u/%u halt %u/%u instructions %llu/%llu\n", a.pc,
                 b.pc, a.cycles, b.cycles, a.line, b.line, a.halt, b.halt,
                 static_cast<unsigned long long>(a.instructions), static_cast<unsigned long long>(b.instructions));
    for (std::size_t i = 0; i < std::min(a.memory.size(), b.memory.size()); ++i) {
        if (a.memory[i] != b.memory[i]) {
            std::fprintf(stderr, "first differing state byte %zu: %02X/%02X\n", i, a.memory[i], b.memory[i]);
            break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_start_machine();
    static const bool rom_ready = (std::memset(EXTERNAL_ROM, 0xFF, EXTERNAL_ROM_SIZE), true);
    (void)rom_ready;
    static const std::string trace_path = fuzz_path("trace.txt");
    if (size < HEADER) return 0;
    const Input in{data, size};
    make_random_bytes(in.seed());

    set_up(in);
    uint64_t before = instructions_executed;
    fuzz_run_loop(in.points(), MAX_INSTRUCTIONS);
    const Machine plain = Machine::take(before);
    if (!page_tables_sound()) std::abort();

    set_up(in);
    if (in.flags() & BREAKPOINTS) add_breakpoints(in);
    if (!breakpoint_count && !(in.flags() & TRACE)) add_breakpoint(0, BP_EXEC | BP_DISABLED, BP_ANY_VALUE, false);
    if (in.flags() & TRACE) {
        trace_options = in.trace_options();
        if (!open_trace(trace_path.c_str())) std::abort();
    }
    before = instructions_executed;
    fuzz_run_loop(in.points(), MAX_INSTRUCTIONS);
    close_trace();
    const Machine hooked = Machine::take(before);
    if (!(plain == hooked)) {
        report_difference(plain, hooked);
        std::abort();
    }

    restore_rom();
    fuzz_end_input();
    return 0;
}
