// The DMA blitter: rectangle copies of 2-bit pixels between VIDEO_RAM, ROM banks and
// external RAM, started by HALT with DMC bit 7 set.
#pragma once
#include <cstdint>

extern uint8_t dma_palette[4];  // DMPL split into four 2-bit fields
void dma_set_palette(uint8_t dmpl);
void dma_transfer();
