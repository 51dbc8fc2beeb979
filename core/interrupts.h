// The sixteen interrupt sources, their acceptance and entry, and the state of the
// two timers and the clock timer that the timer registers program.
#pragma once
#include <cstdint>

struct InterruptSource {
    char name[30];
    uint8_t request_reg;   // IR0 or IR1; 0 for the non-maskable sources 14 and 15
    uint8_t request_bit;   // mask within that register
    uint8_t priority;      // accepted while PS0 level < priority; 0 = never
    uint16_t vector;       // 1000h + 2n
};
extern const InterruptSource interrupt_sources[16];

extern bool tm0_running, tm1_running;
extern int32_t tm0_reload, tm1_reload;
extern int32_t tm0_counter, tm1_counter;
extern int32_t clock_step, clock_counter, clock_reload;

// Reprogramming after a write of the timer registers (called by write_reg).
void timer0_program();
void timer1_program();
void clock_timer_program(uint8_t v);

class StateArchive;
void timer_state(StateArchive& a);

// Interrupt entries since the session began (the debugger's call depth going back).
extern uint64_t interrupt_entries;

void enter_interrupt(int n);
void service_interrupts();
void timer0_interrupt();
void timer1_interrupt();
void dma_interrupt();
void raise_interrupt(uint8_t n);
