// The progress window of one launch: a heading, two text lines and a smooth bar, made hidden.
#pragma once

#include <windows.h>

#include <string>

#include "core/progress_provider.h"

class ProgressWindow : public ProgressProvider {
public:
    // Builds the window hidden, with the heading "Starting " + name.
    explicit ProgressWindow(const std::wstring& name);
    // The driver destroys the window itself; the object leaves it alone.
    ~ProgressWindow() override = default;

    void advance(int n) override;
    void setRange(int min, int max) override;
    void show() override;
    void hide() override;
    void setInstallationPath(const std::wstring& folder, const std::wstring& version) override;
    void setTitle(const std::wstring& name) override;
    void setTexts(const std::wstring& caption, const std::wstring& name, const std::wstring& status,
                  const std::wstring& detail) override;

    HWND window = nullptr;
    HWND bar = nullptr;
    HWND detailLabel = nullptr;
    HWND titleLabel = nullptr;
    HWND statusLabel = nullptr;
    int position = 0;
    bool rangeSet = false;
};

// The folder as the detail line shows it: at most 42 characters unless the version is long.
std::wstring shortenedInstallationPath(const std::wstring& folder, const std::wstring& version);
