// The DMA blitter: rectangle copies of 2-bit pixels between VIDEO_RAM, ROM banks and
// external RAM, started by HALT with DMC bit 7 set.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

extern uint8_t dma_palette[4];  // DMPL split into four 2-bit fields
void dma_set_palette(uint8_t dmpl);
void dma_transfer();

// Byte v expanded to its four pixels, bits 7-6 first; the reversed table gives them
// last pixel first. Fixed at build time, so they exist before the machine runs.
using UnpackTable = std::array<std::array<uint8_t, 4>, 256>;
extern const UnpackTable unpack_table;
extern const UnpackTable unpack_reversed_table;

// The trace line of a transfer with the current registers, without the line feed:
// "DMA: ROM->VRAM (..O) Src:00h,10h->Dst:08h,20h Size:10h,08h DMPL:E4h DMBR:05h DMVP:00h".
// Writes at most size bytes (NUL included) and returns out.
char* dma_trace_text(char* out, std::size_t size);
