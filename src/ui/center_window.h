// Centring a window on its parent's client area, or on the primary screen.
#pragma once

#include <windows.h>

void centerWindow(HWND window);

// The offset that centres a window of size within area; negative when the window is larger.
int centredOffset(int area, int size);
