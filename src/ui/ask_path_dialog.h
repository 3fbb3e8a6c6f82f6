// The runtime-folder question "Runtime Location": a folder edit field, "Browse...", "OK", "Cancel".
#pragma once

#include <windows.h>

#include <string>

#include "ui/ask_path_provider.h"

class AskPathDialog : public AskPathProvider {
public:
    constexpr AskPathDialog() = default;
    ~AskPathDialog() override = default;

    // Returns 0 once "OK" accepted a folder, or the failure box's result when the window
    // could not be built. "Cancel" and the close box end the process instead.
    int askPath(HINSTANCE instance, const std::wstring& initialPath, const std::wstring& version) override;
    std::wstring getPath() override;

    // The current text of the folder edit field.
    std::wstring getEditText();
    // The shell's folder picker; the chosen folder goes into the edit field, nothing else.
    void browseFolder();

    HWND editField = nullptr;
    std::wstring path;
    std::wstring version;
};

// The one question of the program; the window procedure reaches its fields directly.
extern AskPathDialog askPathDialog;
