// The machine's part of the life of the process: the reset and the orderly shutdown.
// The program's start-up, its command line and the kernel loads are the program's rules
// (app/launch.h).
#pragma once
#include <cstdint>

constexpr uint16_t RESET_PC = 0x1020;  // pc after a reset and a kernel load

// The text shut_down prints ("No error.").
extern const char* shutdown_text;
void shut_down();
void machine_reset();
