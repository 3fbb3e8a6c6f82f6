// The runtime-folder question as the information reader sees it; AskPathDialog implements it.
#pragma once

#include <windows.h>

#include <string>

class AskPathProvider {
public:
    virtual ~AskPathProvider() = default;
    // Shows the question and returns when the user confirmed a valid folder; the result is unused.
    virtual int askPath(HINSTANCE instance, const std::wstring& initialPath, const std::wstring& version) = 0;
    virtual std::wstring getPath() = 0;
};
