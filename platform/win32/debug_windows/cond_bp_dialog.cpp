// The "Conditional Breakpoint." dialog: the kind's radio button enables its address box,
// Number the value box; OK hands the form to cond_bp_ok.
#include "platform/win32/debug_windows/cond_bp_dialog.h"

#include "platform/win32/debug_windows/data_window_layout.h"
#include "platform/win32/debug_windows/debug_windows.h"
#include "platform/win32/main_window.h"
#include "platform/win32/resource.h"

HWND cond_bp_dialog;

namespace {

// Radio button and address box of each kind, in CondBpKind order.
constexpr int kind_buttons[COND_KIND_COUNT] = {IDC_BP_MEMORY, IDC_BP_PHYS_MEM, IDC_BP_VRAM, IDC_BP_REGISTER,
                                               IDC_BP_BRAM};
// Parallel to kind_buttons: the same index must name the button and the box of one kind, as
// choose_kind and ok use it for both.
constexpr int kind_boxes[COND_KIND_COUNT] = {IDC_BP_MEMORY_ADDRESS, IDC_BP_PHYS_MEM_ADDRESS, IDC_BP_VRAM_ADDRESS,
                                             IDC_BP_REGISTER_ADDRESS, IDC_BP_BRAM_ADDRESS};
constexpr int TEXT_SIZE = 64;  // typed numbers longer than this are cut here

// Finds the kind from the radio buttons themselves; with none checked it falls back to
// COND_MEMORY.
CondBpKind chosen_kind(HWND dialog) {
    for (int k = 0; k < COND_KIND_COUNT; ++k)
        if (IsDlgButtonChecked(dialog, kind_buttons[k]) == BST_CHECKED) return static_cast<CondBpKind>(k);
    return COND_MEMORY;
}

// Sets every button and box, so exactly one address box is left enabled. The disabled boxes keep
// their text, which is there again when the user switches back.
void choose_kind(HWND dialog, CondBpKind kind) {
    for (int k = 0; k < COND_KIND_COUNT; ++k) {
        CheckDlgButton(dialog, kind_buttons[k], k == kind ? BST_CHECKED : BST_UNCHECKED);
        EnableWindow(GetDlgItem(dialog, kind_boxes[k]), k == kind);
    }
}

// Draws the choices from cond_bp_write and cond_bp_any, which hold the state; the buttons only
// mirror them. The value box is enabled only for Number.
void show_choices(HWND dialog) {
    CheckDlgButton(dialog, IDC_BP_READ, cond_bp_write ? BST_UNCHECKED : BST_CHECKED);
    CheckDlgButton(dialog, IDC_BP_WRITE, cond_bp_write ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_BP_ANY, cond_bp_any ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_BP_NUMBER, cond_bp_any ? BST_UNCHECKED : BST_CHECKED);
    EnableWindow(GetDlgItem(dialog, IDC_BP_VALUE), !cond_bp_any);
}

// Only the chosen kind's address box is read; text in the others is ignored. The dialog closes
// only when cond_bp_ok returns true, otherwise it stays open with what was typed.
void ok(HWND dialog) {
    const CondBpKind kind = chosen_kind(dialog);
    char address[TEXT_SIZE] = {}, value[TEXT_SIZE] = {};
    GetDlgItemTextA(dialog, kind_boxes[kind], address, TEXT_SIZE);
    GetDlgItemTextA(dialog, IDC_BP_VALUE, value, TEXT_SIZE);
    if (cond_bp_ok({kind, cond_bp_write, cond_bp_any, address, value})) DestroyWindow(dialog);
}

INT_PTR CALLBACK cond_bp_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_INITDIALOG: {
            // The request is read only here, while CreateDialogParamA is still running, so it need
            // not outlive the call to open_cond_bp_dialog.
            const CondBpRequest& request = *reinterpret_cast<const CondBpRequest*>(lparam);
            for (int k = 0; k < COND_KIND_COUNT; ++k) SetDlgItemTextA(dialog, kind_boxes[k], request.boxes[k]);
            choose_kind(dialog, request.kind);
            show_choices(dialog);
            return TRUE;
        }
        case WM_COMMAND:
            switch (LOWORD(wparam)) {
                case IDC_BP_MEMORY: case IDC_BP_PHYS_MEM: case IDC_BP_VRAM: case IDC_BP_REGISTER: case IDC_BP_BRAM:
                    // The control id is turned back into its index in kind_buttons, which is the
                    // kind.
                    if (HIWORD(wparam) == BN_CLICKED)
                        for (int k = 0; k < COND_KIND_COUNT; ++k)
                            if (kind_buttons[k] == LOWORD(wparam)) choose_kind(dialog, static_cast<CondBpKind>(k));
                    return TRUE;
                case IDC_BP_READ: case IDC_BP_WRITE:
                    // A click changes the remembered choice at once, not on OK, so it survives
                    // Cancel and shows when the dialog is next opened.
                    if (HIWORD(wparam) == BN_CLICKED) cond_bp_write = LOWORD(wparam) == IDC_BP_WRITE;
                    show_choices(dialog);
                    return TRUE;
                case IDC_BP_ANY: case IDC_BP_NUMBER:
                    if (HIWORD(wparam) == BN_CLICKED) cond_bp_any = LOWORD(wparam) == IDC_BP_ANY;
                    show_choices(dialog);
                    return TRUE;
                case IDOK:
                    ok(dialog);
                    return TRUE;
                case IDCANCEL:
                    DestroyWindow(dialog);
                    return TRUE;
                default:
                    return FALSE;
            }
        case WM_CLOSE:
            DestroyWindow(dialog);
            return TRUE;
        case WM_DESTROY:
            // Every way of closing ends here. Without the reset, open_cond_bp_dialog would take
            // the stale handle for an open dialog and do nothing.
            if (dialog == cond_bp_dialog) cond_bp_dialog = nullptr;
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

// While a dialog is open a further request is dropped: its kind and boxes do not replace what is
// being edited.
void open_cond_bp_dialog(const CondBpRequest& request) {
    if (cond_bp_dialog) return;
    HINSTANCE instance = resource_instance();
    cond_bp_dialog = CreateDialogParamA(instance, MAKEINTRESOURCEA(IDD_COND_BP_DIALOG), nullptr, cond_bp_dialog_proc,
                                        reinterpret_cast<LPARAM>(&request));
    if (cond_bp_dialog) ShowWindow(cond_bp_dialog, SW_SHOWNORMAL);
}

// Does nothing when no dialog is open, so it may be called at any time.
void destroy_cond_bp_dialog() {
    if (cond_bp_dialog) DestroyWindow(cond_bp_dialog);
    cond_bp_dialog = nullptr;
}
