// Stub until the DMA blitter is written.
#include "video/dma.h"
uint8_t dma_palette[4];
void dma_set_palette(uint8_t) {}
void dma_transfer() {}
