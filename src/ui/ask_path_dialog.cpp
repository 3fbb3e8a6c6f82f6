// The runtime-folder question and its folder picker.
#include "ui/ask_path_dialog.h"

#include <shobjidl.h>

#include <vector>

#include "core/file_helpers.h"
#include "core/unique_handles.h"
#include "ui/center_window.h"
#include "ui/control_ids.h"
#include "ui/failure_box.h"
#include "ui/fonts.h"
#include "ui/message_loop.h"
#include "ui/top_level_window.h"

// Asks the user for the runtime folder in a window built from the fixed layouts below. askPath
// stores the starting values, creates the controls, publishes the edit field and then blocks in
// the message loop; getPath hands out the stored path afterwards. browseFolder and getEditText
// work on the edit field while the window is open, so they need editField to be set. Constant
// initialization makes the object ready before any dynamic initializer runs.
constinit AskPathDialog askPathDialog;

namespace {

constexpr DWORD childStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
constexpr ControlLayout headerBand{L"static", childStyle | SS_GRAYFRAME, -1, -1, 531, 60, controlid::onWhiteId};
constexpr ControlLayout heading{L"static", childStyle | SS_SIMPLE, 5, 10, 400, 30, controlid::onWhiteId};
constexpr ControlLayout description{L"static", childStyle | SS_SIMPLE, 10, 35, 510, 30, controlid::onWhiteId};
constexpr ControlLayout body{L"static", childStyle | SS_LEFT, 0, 60, 530, 120, controlid::noId};
constexpr ControlLayout label{L"static", childStyle | SS_CENTERIMAGE, 10, 70, 100, 24, controlid::noId};
constexpr ControlLayout folderEdit{L"EDIT", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 100, 70, 300, 21,
                                   controlid::folderEditId};
constexpr ControlLayout browseButton{L"BUTTON", childStyle | BS_PUSHBUTTON, 410, 68, 90, 25,
                                     controlid::browseButtonId};
constexpr ControlLayout okButton{L"BUTTON", childStyle | BS_PUSHBUTTON, 310, 105, 90, 25, controlid::okButtonId};
constexpr ControlLayout cancelButton{L"BUTTON", childStyle | BS_PUSHBUTTON, 410, 105, 90, 25,
                                     controlid::leaveButtonId};

constexpr wchar_t failedBase[] = L"Failed Creating base Window";
constexpr wchar_t failedLabel[] = L"Failed Creating label Window";
constexpr wchar_t failedButton[] = L"Failed Creating button";

// Reports a failure but returns nothing, so askPath carries on building the window after the
// message.
void createButton(HWND parent, HINSTANCE instance, const ControlLayout& layout, const wchar_t* text) {
    if (!createControlWithFont(parent, instance, layout, bodyFont(), text))
        showFailureBox(failedButton, failedControlCaption);
}

}  // namespace

int AskPathDialog::askPath(HINSTANCE instance, const std::wstring& initialPath, const std::wstring& versionText) {
    path = initialPath;
    version = versionText;

    HWND window = createTopLevelWindow(instance, L"Runtime Location", WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 530, 180);
    if (!window) return showFailureBox(L"Failed Creating base window", failedWindowCaption);
    // A window whose build fails would stay, hidden, until the process ends.
    tamrix::ScopeExit destroyUnbuilt([window] { destroyUnshownWindow(window); });
    centerWindow(window);

    if (!createControl(window, instance, headerBand)) return showFailureBox(failedBase, failedWindowCaption);
    if (!createControlWithFont(window, instance, heading, headingFont(), L"Select the location for the runtime"))
        showFailureBox(failedBase, failedWindowCaption);
    if (!createControlWithFont(window, instance, description, bodyFont(),
                     L"Specify an existing runtime folder or a folder where the runtime should be unpacked."))
        return showFailureBox(failedLabel, failedWindowCaption);
    if (!createControl(window, instance, body)) return showFailureBox(failedBase, failedWindowCaption);
    if (!createControlWithFont(window, instance, label, bodyFont(), L"Runtime folder:"))
        return showFailureBox(failedLabel, failedWindowCaption);

    HWND edit = createControlWithFont(window, instance, folderEdit, bodyFont(), initialPath.c_str());
    if (!edit) return showFailureBox(L"Failed Creating edit field", failedControlCaption);
    // Pixels, not layout units: the margin stays five pixels at every dpi.
    SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(5, 0));

    createButton(window, instance, browseButton, L"Browse...");
    createButton(window, instance, okButton, L"OK");
    createButton(window, instance, cancelButton, L"Cancel");
    editField = edit;

    // Shown, the window is destroyed by its own procedure.
    destroyUnbuilt.dismiss();
    UpdateWindow(window);
    ShowWindow(window, SW_SHOWNORMAL);
    runMessageLoop();
    return 0;
}

// Returns the stored member, not what is currently typed; getEditText reads the control.
std::wstring AskPathDialog::getPath() {
    return path;
}

std::wstring AskPathDialog::getEditText() {
    // The length excludes the terminating NUL, so three characters need a buffer of four. An empty
    // field gives a buffer of one NUL and an empty string.
    const int length = GetWindowTextLengthW(editField);
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(editField, buffer.data(), length + 1);
    // Built up to the first NUL, because the reported length can be larger than the text that is
    // copied.
    return std::wstring(buffer.data());
}

void AskPathDialog::browseFolder() {
    // An apartment this thread already entered the same way counts as success (S_FALSE).
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) return;
    // Every successful CoInitializeEx, S_FALSE included, needs its own CoUninitialize. Declared
    // before the COM pointers, this guard is destroyed after them, so the interfaces are released
    // while the apartment still exists.
    tamrix::ScopeExit leaveApartment([] { CoUninitialize(); });

    IFileOpenDialog* rawDialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_ALL, IID_IFileOpenDialog,
                                reinterpret_cast<void**>(&rawDialog))))
        return;
    tamrix::UniqueCom<IFileOpenDialog> dialog(rawDialog);

    std::wstring start = getEditText();
    // Text that is not an existing folder, such as an empty or half-typed path, makes the picker
    // start in the local application data folder.
    if (!folderExists(start)) start = localAppDataFolder();
    IShellItem* rawStart = nullptr;
    // A start folder the shell cannot parse leaves the picker at its own default.
    SHCreateItemFromParsingName(start.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(&rawStart));
    // The raw pointer stays null when parsing failed, which is why the next line tests the owner
    // before using it.
    tamrix::UniqueCom<IShellItem> startItem(rawStart);
    if (startItem) dialog.get()->SetFolder(startItem.get());

    FILEOPENDIALOGOPTIONS options = 0;
    dialog.get()->GetOptions(&options);
    // Adds the folder flag to the options read above, since SetOptions replaces the whole set and
    // would otherwise drop the dialog's defaults.
    dialog.get()->SetOptions(options | FOS_PICKFOLDERS);

    // Cancelling is a failing result as well.
    if (FAILED(dialog.get()->Show(editField))) return;
    IShellItem* rawChosen = nullptr;
    if (FAILED(dialog.get()->GetResult(&rawChosen))) return;
    tamrix::UniqueCom<IShellItem> chosen(rawChosen);
    PWSTR chosenPath = nullptr;
    // Fails for a shell item without a file system path; the edit field then keeps its text.
    if (SUCCEEDED(chosen.get()->GetDisplayName(SIGDN_FILESYSPATH, &chosenPath))) {
        // The shell allocates this string and the caller must free it; the owner does so after the
        // text was copied into the control.
        const tamrix::UniqueCoTaskMem<PWSTR> owned(chosenPath);
        SetWindowTextW(editField, chosenPath);
    }
}
