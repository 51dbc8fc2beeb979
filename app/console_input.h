// The console's commands for the buttons and the stylus: press, release, touch and
// untouch hold and let go of them from now on, as --press and --touch name them.
#pragma once

// Adds them to the console's command table (debugger/console.h).
void console_input_commands();
