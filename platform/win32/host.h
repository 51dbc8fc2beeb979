// Test seams of the Windows host (platform/win32/host.cpp) beyond message_box_hook.
#pragma once

// When set, host_wait calls this in place of waiting: a test sees the machine stopped in
// the debugger and acts as the user would (or ends the wait).
extern void (*wait_hook)();
