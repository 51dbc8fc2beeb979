// The host COM port of the serial link (the host.h calls are its interface); this
// header only lets the Windows tests look at the open port's settings.
#pragma once
#include <windows.h>

// The open port's handle, INVALID_HANDLE_VALUE when no port is open.
HANDLE serial_port_handle();
