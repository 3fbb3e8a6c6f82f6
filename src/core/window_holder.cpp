// Closing the window that a fatal error must not leave on screen.
#include "core/window_holder.h"

void WindowHolder::destroyWindow() {
    if (window == nullptr) return;
    ShowWindow(window, SW_HIDE);
    DestroyWindow(window);
    window = nullptr;
    flag = 0;
}
