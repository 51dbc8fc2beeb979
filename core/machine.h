// The emulated console's storage: memory regions, the register file, the two page
// tables through which the CPU sees its 16-bit logical space, MMU banking and the
// optional banked RAM (BRAM) at the top of the physical ROM space.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/debug_hooks.h"

// Branch hint for the hooks on the hot path, which a running machine almost never takes;
// a plain condition on compilers without the builtin.
#if defined(__GNUC__)
#define ZX_UNLIKELY(c) __builtin_expect(!!(c), 0)
#define ZX_LIKELY(c) __builtin_expect(!!(c), 1)
#else
#define ZX_UNLIKELY(c) (c)
#define ZX_LIKELY(c) (c)
#endif
// Keeps a function out of its callers (the handler builds with hooks, cpu/cpu.h), or
// puts it into every caller (operand decoding that the inliner would judge too big).
#if defined(__GNUC__)
#define ZX_NOINLINE __attribute__((noinline))
#define ZX_ALWAYS_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define ZX_NOINLINE __declspec(noinline)
#define ZX_ALWAYS_INLINE __forceinline
#else
#define ZX_NOINLINE
#define ZX_ALWAYS_INLINE inline
#endif

// ---- Memory regions (allocated once by alloc_machine_memory, never resized) ----
constexpr std::size_t PCX_BUF_SIZE = 800;
constexpr std::size_t REG_FILE_SIZE = 128;
constexpr std::size_t INTERNAL_RAM_SIZE = 4096;
constexpr std::size_t EXTERNAL_RAM_SIZE = 8192;
constexpr std::size_t EXTERNAL_ROM_SIZE = 0x200000;  // the whole 21-bit physical space
constexpr std::size_t BRAM_SIZE = 16 * 8192;
constexpr std::size_t BRAM_OTHER_SIZE = 16384;
constexpr std::size_t VIDEO_RAM_SIZE = 16384;
constexpr std::size_t DUMMY_MEM_SIZE = 4096;
constexpr std::size_t SYMBOL_RECORD_SIZE = 20;  // SYMBOL_MEM holds symbol_capacity records

extern uint8_t* PCX_BUF;
extern uint8_t* REG_FILE;
extern uint8_t* INTERNAL_RAM;
extern uint8_t* EXTERNAL_RAM;
extern uint8_t* EXTERNAL_ROM;
extern uint8_t* BRAM;
extern uint8_t* BRAM_OTHER;
extern uint8_t* VIDEO_RAM;
extern uint8_t* DUMMY_MEM;
extern uint8_t* SYMBOL_MEM;
extern uint32_t symbol_capacity;  // N records in SYMBOL_MEM ("NoOfSymbols")
// Symbols are keyed by 21-bit physical address, so a larger table holds nothing more;
// a configured count above this is taken as this (40 MB instead of gigabytes).
constexpr uint32_t SYMBOL_CAPACITY_MAX = 0x200000;

// Every region the page tables can show lies in one block, memory_arena, in this order:
// the ROM space, internal RAM, external RAM, BRAM and video memory (the order of the
// code/data log's file), then BRAM's bank-FEh window and DUMMY_MEM. Its shadow, the
// MEMORY_ARENA_SIZE bytes above it, holds the code/data log's flags of every byte, so that
// a mark is one OR at a constant offset from the byte's own host address (log_of). The
// shadow starts zeroed; the debugger reads and clears it.
constexpr std::size_t ARENA_EXTERNAL_ROM = 0;
constexpr std::size_t ARENA_INTERNAL_RAM = ARENA_EXTERNAL_ROM + EXTERNAL_ROM_SIZE;
constexpr std::size_t ARENA_EXTERNAL_RAM = ARENA_INTERNAL_RAM + INTERNAL_RAM_SIZE;
constexpr std::size_t ARENA_BRAM = ARENA_EXTERNAL_RAM + EXTERNAL_RAM_SIZE;
constexpr std::size_t ARENA_VIDEO_RAM = ARENA_BRAM + BRAM_SIZE;
constexpr std::size_t ARENA_BRAM_OTHER = ARENA_VIDEO_RAM + VIDEO_RAM_SIZE;
constexpr std::size_t ARENA_DUMMY_MEM = ARENA_BRAM_OTHER + BRAM_OTHER_SIZE;
constexpr std::size_t MEMORY_ARENA_SIZE = ARENA_DUMMY_MEM + DUMMY_MEM_SIZE;
extern uint8_t* memory_arena;  // null while the memory is not allocated

// reg_file is REG_FILE: the 128 I/O registers 00h-7Fh.
extern uint8_t* reg_file;

// Page tables: host pointer to offset 0 of each 4 KB logical page.
extern uint8_t* read_pages[16];
extern uint8_t* write_pages[16];
// The same tables for the CPU's accesses: each entry less the logical address of its
// page, as an integer, so that logical address a is the host byte at
// read_bases[a >> 12] + a, with no masking of a to its page. Every change of read_pages
// or write_pages (all of them in core/machine.cpp) ends with update_page_bases.
extern uintptr_t read_bases[16];
extern uintptr_t write_bases[16];
void update_page_bases();
ZX_ALWAYS_INLINE uint8_t& page_byte(const uintptr_t* bases, unsigned at) {
    return *reinterpret_cast<uint8_t*>(bases[at >> 12] + at);
}

// BRAM state.
extern bool bram_enabled;
extern uint8_t bram_bank;  // 0-15

// Register display names: 128 fixed 10-byte NUL-padded strings.
extern const char register_names[128][10];

// Process-wide run state.
extern bool quit_requested;
extern bool debug_mode;
extern bool emulation_running;

// Allocates and fills every region in table order and builds the page tables.
// A failed allocation prints "<NAME> Arg!\n" and sets quit_requested.
void alloc_machine_memory();
void free_machine_memory();
// True while every region is allocated (start-up skips the reset when one is missing).
bool machine_memory_ready();
// Re-sizes SYMBOL_MEM for n records (cleared); false when it cannot be allocated.
bool resize_symbol_memory(uint32_t n);

// MMU register write for MMU0 (n = 0) .. MMU4 (n = 4) with bank b.
void mmu_write(int n, uint8_t b);
void remap_bram();
void check_bram_bank_write(uint16_t a, uint8_t v);

// The memory's parts of the whole-machine snapshot (core/snapshot.h): one RAM region,
// the BRAM part (BRAM, BRAM_OTHER, the bank; the switch is in the mapping part), the page
// tables with the BRAM switch, and the ROM space.
class StateArchive;
enum RamPart : uint8_t { RAM_REGISTERS, RAM_INTERNAL, RAM_EXTERNAL, RAM_VIDEO, RAM_DUMMY };
void ram_state(StateArchive& a, RamPart part);
void bram_state(StateArchive& a);
void mapping_state(StateArchive& a);
void rom_state(StateArchive& a);

// Logical -> physical for the MMU windows 1000h-9FFFh, -1 elsewhere.
int32_t logical_to_physical(uint16_t a);
uint8_t read_physical(uint32_t p);
void write_physical(uint32_t p, uint8_t v);

// ---- CPU data access through the page tables ----
// The debugger hooks they reach (breakpoint_count, the memory-breakpoint tests, the
// write-to-ROM message) are in core/debug_hooks.h; each is guarded by one cheap test.

// How an access is built. Plain: no hook, for the builds that run while none is on
// (cpu/cpu.h): a read makes no breakpoint test, a write is a plain store. Hooked: the
// breakpoint tests, the BRAM bank register and the write-to-ROM message. Logged: the
// marks of the code/data log alone, for the builds that run while the debugger follows the
// program and no other hook is on. Watched: both.
enum class Access : unsigned { Plain = 0, Hooked = 1, Logged = 2, Watched = 3 };
constexpr bool hooked(Access a) { return (static_cast<unsigned>(a) & 1u) != 0; }
constexpr bool logged(Access a) { return (static_cast<unsigned>(a) & 2u) != 0; }

// The log byte of a byte of machine memory, at its host address; of logical address a
// for a read (fetches included) or a write, through the page tables (a write into ROM
// lands in DUMMY_MEM, whose flags the log never shows).
ZX_ALWAYS_INLINE LogByte& log_of(const uint8_t* host) {
    return *reinterpret_cast<LogByte*>(const_cast<uint8_t*>(host) + MEMORY_ARENA_SIZE);
}
ZX_ALWAYS_INLINE LogByte& read_log(unsigned a) { return log_of(&page_byte(read_bases, a)); }
ZX_ALWAYS_INLINE LogByte& write_log(unsigned a) { return log_of(&page_byte(write_bases, a)); }

template <Access Hooks = Access::Hooked>
ZX_ALWAYS_INLINE uint8_t cpu_read(uint16_t a) {
    const unsigned at = a;
    const uint8_t v = page_byte(read_bases, at);
    if (hooked(Hooks) && ZX_UNLIKELY(breakpoint_count)) check_mem_read_bp(a, v);
    if (logged(Hooks)) mark(read_log(at), LOG_READ);
    return v;
}

template <Access Hooks = Access::Hooked>
ZX_ALWAYS_INLINE void cpu_write(uint16_t a, uint8_t v) {
    const unsigned at = a;
    if (logged(Hooks)) mark(write_log(at), LOG_WRITE);
    if (!hooked(Hooks)) {
        page_byte(write_bases, at) = v;
        return;
    }
    if (ZX_UNLIKELY(breakpoint_count)) check_mem_write_bp(a, v);
    uint8_t* const page = write_pages[at >> 12];
    page[at & 0x0FFFu] = v;
    if (bram_enabled) check_bram_bank_write(a, v);
    if (mbox_wrrom && page == DUMMY_MEM) debug_mbox(0, a);
}

// Big-endian words: high byte at a, low byte at a + 1 (16-bit wrap). Without hooks the
// two bytes are one page lookup unless they straddle a page boundary.
template <Access Hooks = Access::Hooked>
ZX_ALWAYS_INLINE uint16_t cpu_read_word(uint16_t a) {
    if (!hooked(Hooks) && ZX_LIKELY((a & 0x0FFFu) != 0x0FFFu)) {
        const uint8_t* const at = &page_byte(read_bases, a);
        if (logged(Hooks)) {
            mark_two(&read_log(a), LOG_READ);
        }
        return static_cast<uint16_t>((at[0] << 8) | at[1]);
    }
    const uint16_t hi = cpu_read<Hooks>(a);
    return static_cast<uint16_t>((hi << 8) | cpu_read<Hooks>(static_cast<uint16_t>(a + 1)));
}
template <Access Hooks = Access::Hooked>
ZX_ALWAYS_INLINE void cpu_write_word(uint16_t a, uint16_t w) {
    if (!hooked(Hooks) && ZX_LIKELY((a & 0x0FFFu) != 0x0FFFu)) {
        uint8_t* const at = &page_byte(write_bases, a);
        if (logged(Hooks)) {
            mark_two(&write_log(a), LOG_WRITE);
        }
        at[0] = static_cast<uint8_t>(w >> 8);
        at[1] = static_cast<uint8_t>(w);
        return;
    }
    cpu_write<Hooks>(a, static_cast<uint8_t>(w >> 8));
    cpu_write<Hooks>(static_cast<uint16_t>(a + 1), static_cast<uint8_t>(w));
}
