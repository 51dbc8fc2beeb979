// The few calls into the operating system that whole-file writing and bounded reading
// need (core/file_io.h). POSIX: core/file_system_posix.cpp. Windows: the same functions
// in platform/win32/file_system.cpp, built into the machine's library by the Windows
// tree, since they take names in the ANSI code page as the C runtime's fopen does.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

enum class FileKind { MISSING, REGULAR, DIRECTORY, OTHER };

// What the name stands for, following links; MISSING also when it cannot be looked at.
FileKind os_file_kind(const char* name);

// Opens an existing regular file for reading. A FIFO, a device or a folder is refused
// without waiting for a writer; why gets the reason. size gets the file's length.
std::FILE* os_open_regular(const char* name, bool text, uint64_t* size, std::string* why);

// Creates name, which must not exist yet, for writing; exists is set when that is why
// it failed. A file `like` that exists lends the new file its permissions.
std::FILE* os_create_new(const char* name, bool text, const char* like, bool* exists, std::string* why);

// Renames from to to, replacing a file that is there, in one step.
bool os_replace(const char* from, const char* to, std::string* why);

// Whether an existing file may be written by this program: a read-only file is not
// replaced, as it could not be overwritten in place either.
bool os_may_write(const char* name, std::string* why);

// The name a writer replaces: a symbolic link is followed, so that the link stays and
// the file it names gets the new content.
std::string os_replace_target(const char* name);

// A number that differs between processes running at once.
uint32_t os_process_id();
