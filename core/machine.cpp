// Stub until the memory map is written.
#include "core/machine.h"
uint8_t *PCX_BUF, *REG_FILE, *INTERNAL_RAM, *EXTERNAL_RAM, *EXTERNAL_ROM, *BRAM, *BRAM_OTHER, *VIDEO_RAM,
    *DUMMY_MEM, *SYMBOL_MEM, *reg_file;
uint32_t symbol_capacity;
uint8_t* read_pages[16];
uint8_t* write_pages[16];
bool bram_enabled;
uint8_t bram_bank;
const char register_names[128][10] = {};
bool quit_requested, debug_mode, emulation_running;
void alloc_machine_memory() {}
void free_machine_memory() {}
bool resize_symbol_memory(uint32_t) { return false; }
void mmu_write(int, uint8_t) {}
void remap_bram() {}
void check_bram_bank_write(uint16_t, uint8_t) {}
int32_t logical_to_physical(uint16_t) { return -1; }
uint8_t read_physical(uint32_t) { return 0; }
void write_physical(uint32_t, uint8_t) {}
