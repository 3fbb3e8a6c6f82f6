// A top-level window that is to be closed before a fatal error is shown.
#pragma once

#include <windows.h>

#include <cstdint>

struct WindowHolder {
    explicit WindowHolder(HINSTANCE instance = nullptr) : instance(instance) {}
    ~WindowHolder() { destroyWindow(); }
    WindowHolder(const WindowHolder&) = delete;
    WindowHolder& operator=(const WindowHolder&) = delete;

    // Hides and destroys the held window, if any, and forgets it.
    void destroyWindow();

    HINSTANCE instance = nullptr;
    HWND window = nullptr;
    std::uint32_t flag = 0;
};
