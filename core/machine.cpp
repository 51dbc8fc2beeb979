// The emulated console's storage: the memory regions, the page tables through which
// the CPU sees its 16-bit logical space, MMU banking and the banked RAM (BRAM) that can
// replace the top two banks of the physical space.
#include "core/machine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/registers.h"
#include "core/snapshot.h"
#include "core/history.h"

uint8_t *PCX_BUF, *REG_FILE, *INTERNAL_RAM, *EXTERNAL_RAM, *EXTERNAL_ROM, *BRAM, *BRAM_OTHER, *VIDEO_RAM,
    *DUMMY_MEM, *SYMBOL_MEM, *reg_file, *memory_arena;
uint32_t symbol_capacity = 18000;
uint8_t* read_pages[16];
uint8_t* write_pages[16];
uintptr_t read_bases[16];
uintptr_t write_bases[16];
bool bram_enabled;
uint8_t bram_bank;
bool quit_requested, debug_mode, emulation_running;

constexpr uint32_t BANK_SIZE = 8192;
constexpr uint32_t PAGE_SIZE = 4096;
constexpr uint32_t PHYSICAL_MASK = 0x1FFFFF;
constexpr uint32_t BRAM_OTHER_BASE = 0x1FC000;  // bank FEh
constexpr uint32_t BRAM_BASE = 0x1FE000;        // bank FFh
constexpr uint32_t BRAM_BANK_REGISTER = 0x1FC009;

const char register_names[128][10] = {
    // 00h-0Fh: working registers
    "R00", "R01", "R02", "R03", "R04", "R05", "R06", "R07",
    "R08", "R09", "R10", "R11", "R12", "R13", "R14", "R15",
    // 10h-1Fh
    "IE0", "IE1", "IR0", "IR1", "P0", "P1", "P2", "P3",
    "", "SYS", "CKC", "", "SPH", "SPL", "PS0", "PS1",
    // 20h-2Fh
    "P0C", "P1C", "P2C", "P3C", "MMU0", "MMU1", "MMU2", "MMU3",
    "MMU4", "", "", "UARTT", "UARTR", "UARTS", "UARTC", "",
    // 30h-3Fh
    "LCC", "LCH", "LCV", "", "DMC", "DMX1", "DMY1", "DMDX",
    "DMDY", "DMX2", "DMY2", "DMPL", "DMBR", "DMVP", "", "",
    // 40h-4Fh
    "SGC", "", "SG0L", "", "SG1L", "", "SG0TH", "SG0TL",
    "SG1TH", "SG1TL", "SG2L", "", "SG2TH", "SG2TL", "SGDA", "",
    // 50h-5Fh
    "TM0C", "TM0D", "TM1C", "TM1D", "CLKT", "", "", "",
    "", "", "", "", "", "", "WDT", "WDTC",
    // 60h-6Fh
    "SG0W0", "SG0W1", "SG0W2", "SG0W3", "SG0W4", "SG0W5", "SG0W6", "SG0W7",
    "SG0W8", "SG0W9", "SG0W10", "SG0W11", "SG0W12", "SG0W13", "SG0W14", "SG0W15",
    // 70h-7Fh
    "SG1W0", "SG1W1", "SG1W2", "SG1W3", "SG1W4", "SG1W5", "SG1W6", "SG1W7",
    "SG1W8", "SG1W9", "SG1W10", "SG1W11", "SG1W12", "SG1W13", "SG1W14", "SG1W15",
};

namespace {

struct Region {
    const char* name;
    uint8_t** memory;
    std::size_t size;
    int fill;              // byte value, or -1 for BRAM's per-bank pattern
    std::size_t in_arena;  // offset in memory_arena, or OWN_BLOCK
};
constexpr std::size_t OWN_BLOCK = ~std::size_t{0};

// Allocation order and initial contents of every region. SYMBOL_MEM's size follows
// symbol_capacity and is handled beside the table.
const Region regions[] = {
    {"PCX_BUF", &PCX_BUF, PCX_BUF_SIZE, 0x00, OWN_BLOCK},
    {"REG_FILE", &REG_FILE, REG_FILE_SIZE, 0x00, OWN_BLOCK},
    {"INTERNAL_RAM", &INTERNAL_RAM, INTERNAL_RAM_SIZE, 0x00, ARENA_INTERNAL_RAM},
    {"EXTERNAL_RAM", &EXTERNAL_RAM, EXTERNAL_RAM_SIZE, 0x00, ARENA_EXTERNAL_RAM},
    {"EXTERNAL_ROM", &EXTERNAL_ROM, EXTERNAL_ROM_SIZE, 0xFF, ARENA_EXTERNAL_ROM},
    {"BRAM", &BRAM, BRAM_SIZE, -1, ARENA_BRAM},
    {"BRAM_OTHER", &BRAM_OTHER, BRAM_OTHER_SIZE, 0x78, ARENA_BRAM_OTHER},
    {"VIDEO_RAM", &VIDEO_RAM, VIDEO_RAM_SIZE, 0x00, ARENA_VIDEO_RAM},
    {"DUMMY_MEM", &DUMMY_MEM, DUMMY_MEM_SIZE, 0x00, ARENA_DUMMY_MEM},
};

// Bytes for n symbol records; false when that does not fit a size_t.
bool symbol_bytes(uint32_t n, std::size_t* bytes) {
    const uint64_t wanted = static_cast<uint64_t>(n) * SYMBOL_RECORD_SIZE;
    *bytes = static_cast<std::size_t>(wanted);
    return *bytes == wanted;
}

uint8_t* allocate_cleared(std::size_t size) {
    uint8_t* p = new (std::nothrow) uint8_t[size > 0 ? size : 1];
    if (p) std::memset(p, 0, size > 0 ? size : 1);
    return p;
}

bool points_into(const uint8_t* p, const uint8_t* base, std::size_t size) {
    if (!base) return false;
    auto a = reinterpret_cast<std::uintptr_t>(p);
    auto b = reinterpret_cast<std::uintptr_t>(base);
    return a >= b && a < b + size;
}

bool machine_memory_present() {
    for (const Region& r : regions)
        if (!*r.memory) return false;
    return true;
}

// Page tables as a reset leaves them: every window on bank 0, ROM writes to DUMMY_MEM.
void build_page_tables() {
    if (!machine_memory_present()) {
        for (int i = 0; i < 16; ++i) read_pages[i] = write_pages[i] = nullptr;
        update_page_bases();
        return;
    }
    read_pages[0] = write_pages[0] = INTERNAL_RAM;
    for (int n = 0; n <= 4; ++n) mmu_write(n, 0);
    for (int i = 10; i <= 13; ++i) read_pages[i] = write_pages[i] = DUMMY_MEM;
    read_pages[14] = write_pages[14] = EXTERNAL_RAM;
    read_pages[15] = write_pages[15] = EXTERNAL_RAM + PAGE_SIZE;
    update_page_bases();
}

}  // namespace

void alloc_machine_memory() {
    free_machine_memory();
    // The arena and its shadow in one zeroed block: the shadow's pages cost nothing until
    // the code/data log marks them.
    memory_arena = static_cast<uint8_t*>(std::calloc(2, MEMORY_ARENA_SIZE));
    for (const Region& r : regions) {
        uint8_t* p = r.in_arena == OWN_BLOCK ? new (std::nothrow) uint8_t[r.size]
                     : memory_arena               ? memory_arena + r.in_arena
                                                  : nullptr;
        if (!p) {
            std::printf("%s Arg!\n", r.name);
            quit_requested = true;
            continue;
        }
        if (r.fill >= 0) {
            std::memset(p, r.fill, r.size);
        } else {
            for (std::size_t k = 0; k < r.size / BANK_SIZE; ++k) std::memset(p + k * BANK_SIZE, int(k), BANK_SIZE);
        }
        *r.memory = p;
    }
    std::size_t bytes = 0;
    SYMBOL_MEM = symbol_bytes(symbol_capacity, &bytes) ? allocate_cleared(bytes) : nullptr;
    if (!SYMBOL_MEM) {
        std::printf("SYMBOL_MEM Arg!\n");
        quit_requested = true;
    }
    reg_file = REG_FILE;
    build_page_tables();
}

void free_machine_memory() {
    for (const Region& r : regions) {
        if (r.in_arena == OWN_BLOCK) delete[] *r.memory;
        *r.memory = nullptr;
    }
    std::free(memory_arena);
    memory_arena = nullptr;
    delete[] SYMBOL_MEM;
    SYMBOL_MEM = nullptr;
    reg_file = nullptr;
    for (int i = 0; i < 16; ++i) read_pages[i] = write_pages[i] = nullptr;
    update_page_bases();
}

void update_page_bases() {
    for (unsigned i = 0; i < 16; ++i) {
        read_bases[i] = reinterpret_cast<uintptr_t>(read_pages[i]) - i * PAGE_SIZE;
        write_bases[i] = reinterpret_cast<uintptr_t>(write_pages[i]) - i * PAGE_SIZE;
    }
}

bool machine_memory_ready() { return machine_memory_present(); }

bool resize_symbol_memory(uint32_t n) {
    std::size_t bytes = 0;
    if (!symbol_bytes(n, &bytes)) return false;
    uint8_t* p = allocate_cleared(bytes);
    if (!p) return false;  // the old table stays usable
    delete[] SYMBOL_MEM;
    SYMBOL_MEM = p;
    symbol_capacity = n;
    return true;
}

void mmu_write(int n, uint8_t b) {
    if (!EXTERNAL_ROM || n < 0 || n > 4) return;
    uint8_t* bank = EXTERNAL_ROM + static_cast<uint32_t>(b) * BANK_SIZE;
    if (n == 0) {
        // MMU0 maps only the upper half of its bank, into page 1; BRAM never shows there.
        read_pages[1] = bank + PAGE_SIZE;
        write_pages[1] = DUMMY_MEM;
        update_page_bases();
        return;
    }
    read_pages[2 * n] = bank;
    read_pages[2 * n + 1] = bank + PAGE_SIZE;
    write_pages[2 * n] = write_pages[2 * n + 1] = DUMMY_MEM;
    if (bram_enabled) remap_bram();
    update_page_bases();
}

void remap_bram() {
    if (!EXTERNAL_ROM || !BRAM || !BRAM_OTHER) return;
    uint8_t* const bank_fe = EXTERNAL_ROM + BRAM_OTHER_BASE;
    uint8_t* const bank_ff = EXTERNAL_ROM + BRAM_BASE;
    uint8_t* const current = BRAM + static_cast<uint32_t>(bram_bank & 0x0F) * BANK_SIZE;
    for (int k = 0; k < 8; ++k) {
        uint8_t*& even = read_pages[2 * k];
        if (even == bank_fe) {
            read_pages[2 * k] = write_pages[2 * k] = BRAM_OTHER;
            read_pages[2 * k + 1] = write_pages[2 * k + 1] = BRAM_OTHER + PAGE_SIZE;
        }
        if (even == bank_ff || points_into(even, BRAM, BRAM_SIZE)) {
            read_pages[2 * k] = write_pages[2 * k] = current;
            read_pages[2 * k + 1] = write_pages[2 * k + 1] = current + PAGE_SIZE;
        }
    }
    update_page_bases();
}

static void select_bram_bank(uint8_t v) {
    bram_bank = v & 0x0F;
    remap_bram();
}

void check_bram_bank_write(uint16_t a, uint8_t v) {
    // The bank register is byte 9 of bank FEh, seen through any window that shows it.
    if (BRAM_OTHER && write_pages[a >> 12] == BRAM_OTHER && (a & 0x0FFF) == 9) select_bram_bank(v);
}

int32_t logical_to_physical(uint16_t a) {
    if (a < 0x1000 || a >= 0xA000 || !reg_file) return -1;
    // 1000h-1FFFh is MMU0, then one MMU register per 8 KB window.
    uint8_t mmu = static_cast<uint8_t>(MMU0 + (a >> 13));
    return static_cast<int32_t>(reg_file[mmu]) * int32_t(BANK_SIZE) + (a & 0x1FFF);
}

// The byte that physical address p selects, with BRAM replacing banks FEh and FFh.
static uint8_t* physical_byte(uint32_t p) {
    p &= PHYSICAL_MASK;
    if (p < BRAM_OTHER_BASE || !bram_enabled) return EXTERNAL_ROM ? EXTERNAL_ROM + p : nullptr;
    if (p < BRAM_BASE) return BRAM_OTHER ? BRAM_OTHER + (p & 0x1FFF) : nullptr;
    return BRAM ? BRAM + static_cast<uint32_t>(bram_bank & 0x0F) * BANK_SIZE + (p & 0x1FFF) : nullptr;
}

uint8_t read_physical(uint32_t p) {
    const uint8_t* b = physical_byte(p);
    return b ? *b : 0xFF;
}

void write_physical(uint32_t p, uint8_t v) {
    uint8_t* b = physical_byte(p);
    if (!b) return;
    history_machine_changed();  // only the debugger writes the physical space
    *b = v;
    if (bram_enabled && (p & PHYSICAL_MASK) == BRAM_BANK_REGISTER) select_bram_bank(v);
}

// ---- The memory's parts of the whole-machine snapshot ----

namespace {
// A page-table entry as the region it points into and the offset there, so that a
// snapshot holds no host address.
struct PageRef {
    uint8_t region;  // index into page_regions, 0xFF for none
    uint32_t offset;
};
struct PageRegion {
    uint8_t** memory;
    std::size_t size;
};
const PageRegion page_regions[] = {
    {&INTERNAL_RAM, INTERNAL_RAM_SIZE}, {&EXTERNAL_RAM, EXTERNAL_RAM_SIZE}, {&EXTERNAL_ROM, EXTERNAL_ROM_SIZE},
    {&BRAM, BRAM_SIZE},                 {&BRAM_OTHER, BRAM_OTHER_SIZE},     {&DUMMY_MEM, DUMMY_MEM_SIZE},
};

PageRef page_ref(const uint8_t* p) {
    for (uint8_t r = 0; r < sizeof page_regions / sizeof page_regions[0]; ++r)
        if (points_into(p, *page_regions[r].memory, page_regions[r].size))
            return {r, static_cast<uint32_t>(p - *page_regions[r].memory)};
    return {0xFF, 0};
}

uint8_t* page_pointer(const PageRef& ref) {
    if (ref.region >= sizeof page_regions / sizeof page_regions[0]) return nullptr;
    const PageRegion& r = page_regions[ref.region];
    // A page is 4 KB inside its region; anything else is a damaged snapshot.
    if (ref.offset > r.size - PAGE_SIZE) return nullptr;
    return *r.memory + ref.offset;
}

void page_table_state(StateArchive& a, uint8_t* (&pages)[16]) {
    for (uint8_t*& page : pages) {
        PageRef ref = a.loading() ? PageRef{} : page_ref(page);
        a.field(ref.region);
        a.field(ref.offset);
        if (a.loading()) page = page_pointer(ref);
    }
}
}  // namespace

void ram_state(StateArchive& a, RamPart part) {
    switch (part) {
        case RAM_REGISTERS: a.bytes(REG_FILE, REG_FILE_SIZE); break;
        case RAM_INTERNAL: a.bytes(INTERNAL_RAM, INTERNAL_RAM_SIZE); break;
        case RAM_EXTERNAL: a.bytes(EXTERNAL_RAM, EXTERNAL_RAM_SIZE); break;
        case RAM_VIDEO: a.bytes(VIDEO_RAM, VIDEO_RAM_SIZE); break;
        case RAM_DUMMY: a.bytes(DUMMY_MEM, DUMMY_MEM_SIZE); break;
    }
}

void bram_state(StateArchive& a) {
    a.field(bram_bank);
    a.bytes(BRAM_OTHER, BRAM_OTHER_SIZE);
    a.bytes(BRAM, BRAM_SIZE);
}

void mapping_state(StateArchive& a) {
    a.field(bram_enabled);
    // The tables themselves, not the MMU registers: after a V01 state load a window on
    // bank FEh or FFh shows the plain ROM until the next MMU write, which a remap from
    // the registers would not reproduce.
    page_table_state(a, read_pages);
    page_table_state(a, write_pages);
    if (a.loading()) {
        for (int i = 0; i < 16; ++i) {
            if (!read_pages[i]) read_pages[i] = DUMMY_MEM;
            if (!write_pages[i]) write_pages[i] = DUMMY_MEM;
        }
        update_page_bases();
    }
}

void rom_state(StateArchive& a) { a.bytes(EXTERNAL_ROM, EXTERNAL_ROM_SIZE); }
