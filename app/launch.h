// The program's start: the machine brought up, the settings file read, the command line's
// scripts run, the sound device opened; and the Debugger menu's kernel loads.
#pragma once

void start_up(const char* command_line);
void parse_command_line(const char* command_line);
// The work of parse_command_line without ending the process: returns the exit code
// that "/?" asks for (1, after the help and free_machine_memory), else -1.
int handle_command_line(const char* command_line);
// Debugger-menu kernel loads: images from the current directory, then a reset.
void load_full_kernel();
void load_test_kernel();
