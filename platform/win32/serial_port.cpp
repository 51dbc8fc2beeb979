// The host COM port of the serial link: one handle opened for overlapped I/O and one
// OVERLAPPED record shared by every one-byte read and write.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/win32/serial_port.h"
#include "core/host.h"

namespace {
HANDLE port_handle = INVALID_HANDLE_VALUE;
OVERLAPPED overlapped;
uint8_t transfer_byte;  // outlives the call in case the transfer completes later

// Longest wait for a one-byte transfer that did not complete at once: a byte takes
// about a millisecond at 9600 baud, so this only ends a transfer that hangs.
constexpr DWORD TRANSFER_TIMEOUT_MS = 500;

// Waits for a pending transfer on the shared record; an overdue one is cancelled.
bool finish_transfer(BOOL started) {
    if (started) return true;
    if (GetLastError() != ERROR_IO_PENDING) return false;
    DWORD done = 0;
    if (WaitForSingleObject(port_handle, TRANSFER_TIMEOUT_MS) == WAIT_OBJECT_0 &&
        GetOverlappedResult(port_handle, &overlapped, &done, FALSE))
        return done == 1;
    CancelIo(port_handle);
    GetOverlappedResult(port_handle, &overlapped, &done, TRUE);
    return false;
}
}  // namespace

HANDLE serial_port_handle() { return port_handle; }

int host_serial_open(int port) {
    if (port_handle != INVALID_HANDLE_VALUE) host_serial_close();
    char name[16];
    std::snprintf(name, sizeof name, "COM%d", port);
    port_handle = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
    if (port_handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error ? static_cast<int>(error) : static_cast<int>(ERROR_GEN_FAILURE);
    }
    std::memset(&overlapped, 0, sizeof overlapped);
    return 0;
}

bool host_serial_configure(const HostSerialSettings& settings, bool* get_failed) {
    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    *get_failed = port_handle == INVALID_HANDLE_VALUE || !GetCommState(port_handle, &dcb);
    if (port_handle == INVALID_HANDLE_VALUE) return false;

    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = settings.baud;
    dcb.ByteSize = 8;
    dcb.Parity = settings.odd_parity ? ODDPARITY : EVENPARITY;
    dcb.fParity = settings.parity_check ? TRUE : FALSE;
    dcb.StopBits = settings.two_stop_bits ? TWOSTOPBITS : ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    return SetCommState(port_handle, &dcb) != FALSE;
}

bool host_serial_close() {
    if (port_handle == INVALID_HANDLE_VALUE) return true;
    BOOL closed = CloseHandle(port_handle);
    port_handle = INVALID_HANDLE_VALUE;
    return closed != FALSE;
}

bool host_serial_status(uint32_t* in_queue, uint32_t* out_queue) {
    if (port_handle == INVALID_HANDLE_VALUE) return false;
    DWORD errors = 0;
    COMSTAT status;
    std::memset(&status, 0, sizeof status);
    if (!ClearCommError(port_handle, &errors, &status)) return false;
    *in_queue = status.cbInQue;
    *out_queue = status.cbOutQue;
    return true;
}

bool host_serial_read(uint8_t* byte) {
    if (port_handle == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    BOOL started = ReadFile(port_handle, &transfer_byte, 1, &done, &overlapped);
    if (started && done != 1) return false;
    if (!finish_transfer(started)) return false;
    *byte = transfer_byte;
    return true;
}

bool host_serial_write(uint8_t byte) {
    if (port_handle == INVALID_HANDLE_VALUE) return false;
    transfer_byte = byte;
    DWORD done = 0;
    BOOL started = WriteFile(port_handle, &transfer_byte, 1, &done, &overlapped);
    return finish_transfer(started);
}
