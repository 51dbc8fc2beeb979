// The file system calls of core/file_system.h on Windows. Names are in the ANSI code
// page, as fopen takes them, so every call here is an ...A function: a file written
// through a temporary name ends up exactly where fopen would have put it. The Windows
// tree builds this file into the machine's library, under every Windows program.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

#include "core/file_system.h"

namespace {

// The C runtime's number for a system error, so that messages read as fopen's do.
int errno_of(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_DRIVE: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT: return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        default: return EIO;
    }
}

std::string reason_of(DWORD error) {
    errno = errno_of(error);
    return std::strerror(errno);
}

// A C stream over a handle; the handle is closed when that fails.
std::FILE* stream_of(HANDLE handle, bool text, bool write, std::string* why) {
    const int flags = (write ? 0 : _O_RDONLY) | (text ? _O_TEXT : _O_BINARY);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
    if (fd < 0) {
        *why = std::strerror(errno);
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* f = _fdopen(fd, write ? (text ? "wt" : "wb") : (text ? "rt" : "rb"));
    if (!f) {
        *why = std::strerror(errno);
        _close(fd);
    }
    return f;
}

}  // namespace

FileKind os_file_kind(const char* name) {
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return FileKind::DIRECTORY;
    // Devices (NUL, CON, COM1) open as files too: their type tells them apart.
    HANDLE h = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return attributes == INVALID_FILE_ATTRIBUTES ? FileKind::MISSING : FileKind::REGULAR;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    return type == FILE_TYPE_DISK ? FileKind::REGULAR : FileKind::OTHER;
}

std::FILE* os_open_regular(const char* name, bool text, uint64_t* size, std::string* why) {
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        *why = std::strerror(EISDIR);
        return nullptr;
    }
    HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        *why = reason_of(GetLastError());
        return nullptr;
    }
    // A console, a serial port or a pipe would wait for input.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        *why = "not a regular file";
        return nullptr;
    }
    LARGE_INTEGER length;
    if (!GetFileSizeEx(h, &length)) length.QuadPart = 0;
    std::FILE* f = stream_of(h, text, false, why);
    if (f) *size = static_cast<uint64_t>(length.QuadPart);
    return f;
}

std::FILE* os_create_new(const char* name, bool text, const char*, bool* exists, std::string* why) {
    *exists = false;
    HANDLE h = CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        *exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        *why = reason_of(error);
        return nullptr;
    }
    std::FILE* f = stream_of(h, text, true, why);
    if (!f) DeleteFileA(name);
    return f;
}

bool os_replace(const char* from, const char* to, std::string* why) {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING)) return true;
    *why = reason_of(GetLastError());
    return false;
}

bool os_may_write(const char* name, std::string* why) {
    const DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return true;
    *why = std::strerror(EACCES);
    return false;
}

std::string os_replace_target(const char* name) { return name; }

uint32_t os_process_id() { return static_cast<uint32_t>(GetCurrentProcessId()); }
