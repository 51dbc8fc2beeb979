// The DMA blitter: rectangle copies of 2-bit pixels between VIDEO_RAM, ROM banks and
// external RAM, started by HALT with DMC bit 7 set.
#pragma once
#include <array>
#include <cstdint>

extern uint8_t dma_palette[4];  // DMPL split into four 2-bit fields
void dma_set_palette(uint8_t dmpl);
void dma_transfer();
class StateArchive;
void dma_state(StateArchive& a);

// Byte v expanded to its four pixels, bits 7-6 first; the reversed table gives them
// last pixel first. Fixed at build time, so they exist before the machine runs.
using UnpackTable = std::array<std::array<uint8_t, 4>, 256>;
extern const UnpackTable unpack_table;
extern const UnpackTable unpack_reversed_table;
