// The file system calls of core/file_system.h on POSIX systems (Windows has its own in
// platform/win32/file_system.cpp).
#ifndef _WIN32
#include "core/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

std::string reason(int error) { return std::strerror(error); }

std::string kind_reason(mode_t mode) {
    return S_ISDIR(mode) ? reason(EISDIR) : "not a regular file";
}

}  // namespace

FileKind os_file_kind(const char* name) {
    struct stat st;
    if (!name || ::stat(name, &st) != 0) return FileKind::MISSING;
    if (S_ISREG(st.st_mode)) return FileKind::REGULAR;
    if (S_ISDIR(st.st_mode)) return FileKind::DIRECTORY;
    return FileKind::OTHER;
}

std::FILE* os_open_regular(const char* name, bool text, uint64_t* size, std::string* why) {
    struct stat st;
    // Looked at before it is opened: opening a FIFO waits for a writer, and opening some
    // devices does something.
    if (::stat(name, &st) != 0) {
        *why = reason(errno);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = kind_reason(st.st_mode);
        return nullptr;
    }
    // Non-blocking, in case the name was changed into a FIFO since: the open returns,
    // and the second look refuses it.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *why = reason(errno);
        return nullptr;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = ::fstat(fd, &st) != 0 ? reason(errno) : kind_reason(st.st_mode);
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, text ? "r" : "rb");
    if (!f) {
        *why = reason(errno);
        ::close(fd);
        return nullptr;
    }
    *size = static_cast<uint64_t>(st.st_size);
    return f;
}

std::FILE* os_create_new(const char* name, bool text, const char* like, bool* exists, std::string* why) {
    *exists = false;
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *exists = errno == EEXIST;
        *why = reason(errno);
        return nullptr;
    }
    // The file it replaces keeps its permissions (a new one gets the umask's, as any).
    struct stat st;
    if (like && ::stat(like, &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);
    std::FILE* f = ::fdopen(fd, text ? "w" : "wb");
    if (!f) {
        *why = reason(errno);
        ::close(fd);
        ::unlink(name);
        return nullptr;
    }
    return f;
}

bool os_replace(const char* from, const char* to, std::string* why) {
    if (std::rename(from, to) == 0) return true;
    *why = reason(errno);
    return false;
}

bool os_may_write(const char* name, std::string* why) {
    if (::access(name, W_OK) == 0) return true;
    *why = reason(errno);
    return false;
}

std::string os_replace_target(const char* name) {
    struct stat st;
    if (::lstat(name, &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    char* resolved = ::realpath(name, nullptr);
    if (!resolved) return name;  // a dangling link is replaced by the file itself
    std::string target = resolved;
    std::free(resolved);
    return target;
}

uint32_t os_process_id() { return static_cast<uint32_t>(::getpid()); }

#endif
