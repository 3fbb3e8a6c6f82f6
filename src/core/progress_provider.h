// The progress display as the install steps see it; ProgressWindow implements it.
#pragma once

#include <string>

class ProgressProvider {
public:
    virtual ~ProgressProvider() = default;
    virtual void advance(int n) = 0;
    // Only the first call takes effect.
    virtual void setRange(int min, int max) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void setInstallationPath(const std::wstring& folder, const std::wstring& version) = 0;
    virtual void setTitle(const std::wstring& name) = 0;
    virtual void setTexts(const std::wstring& caption, const std::wstring& name, const std::wstring& status,
                          const std::wstring& detail) = 0;
};
