// The common Open and Save As dialogs that every window of the program uses.
#pragma once
#include <windows.h>

constexpr DWORD FILE_NAME_CHARS = 500;  // the size of every caller's name buffer

// filter: pairs of NUL-terminated strings ending with an empty one, as Windows takes
// them ("PCX files (*.PCX)\0*.PCX\0"). The name buffer (FILE_NAME_CHARS) is emptied
// first; no initial folder, no title. Non-zero when the user chose a file.
int open_file_dialog(HWND owner, char* name, const char* filter, const char* extension);
// suggested: a file name the save dialog starts with (none when null).
int save_file_dialog(HWND owner, char* name, const char* filter, const char* extension,
                     const char* suggested = nullptr);
