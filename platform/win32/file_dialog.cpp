// The common file dialogs: open asks for an existing file, save for a place to write
// (with the question before an existing file is replaced).
#include "platform/win32/file_dialog.h"

#include <commdlg.h>

#include <cstring>

namespace {
int file_dialog(HWND owner, char* name, const char* filter, const char* extension, bool save,
                const char* suggested = nullptr) {
    name[0] = '\0';
    if (suggested) lstrcpynA(name, suggested, FILE_NAME_CHARS);
    OPENFILENAMEA dialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter;
    dialog.lpstrFile = name;
    dialog.nMaxFile = FILE_NAME_CHARS;
    dialog.lpstrDefExt = extension;
    if (save) {
        dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
        return GetSaveFileNameA(&dialog);
    }
    dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    return GetOpenFileNameA(&dialog);
}
}  // namespace

int open_file_dialog(HWND owner, char* name, const char* filter, const char* extension) {
    return file_dialog(owner, name, filter, extension, false);
}
int save_file_dialog(HWND owner, char* name, const char* filter, const char* extension,
                     const char* suggested) {
    return file_dialog(owner, name, filter, extension, true, suggested);
}
