// Stub until interrupts are written.
#include "core/interrupts.h"
const InterruptSource interrupt_sources[16] = {};
bool tm0_running, tm1_running;
int32_t tm0_reload, tm1_reload, tm0_counter, tm1_counter, clock_step, clock_counter, clock_reload;
void timer0_program() {}
void timer1_program() {}
void clock_timer_program(uint8_t) {}
void enter_interrupt(int) {}
void service_interrupts() {}
void timer0_interrupt() {}
void timer1_interrupt() {}
void dma_interrupt() {}
void raise_interrupt(uint8_t) {}
