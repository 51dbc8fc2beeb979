// The life of the process: start-up, command line, reset, kernel loading, shutdown.
// The machine's part (the reset, the shutdown) is core/startup.cpp; start_up, the
// command line and the kernel loads read the settings file, run the debugger's scripts
// and refresh the debug windows, so they are defined above the machine, in app/launch.cpp.
#pragma once
#include <cstdint>

constexpr uint16_t RESET_PC = 0x1020;  // pc after a reset and a kernel load

void start_up(const char* command_line);
void parse_command_line(const char* command_line);
// The work of parse_command_line without ending the process: returns the exit code
// that "/?" asks for (1, after the help and free_machine_memory), else -1.
int handle_command_line(const char* command_line);
// The text shut_down prints ("No error.").
extern const char* shutdown_text;
void shut_down();
void machine_reset();
// Debugger-menu kernel loads: images from the current directory, then a reset.
void load_full_kernel();
void load_test_kernel();
