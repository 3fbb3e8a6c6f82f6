// Centring of the launcher's windows.
#include "ui/center_window.h"

// Centres a window by halving the space left beside it: 1920 wide with a window of 530 gives 695.
// A window larger than the area gets a negative offset, so it overhangs both sides equally.
int centredOffset(int area, int size) {
    return (area - size) / 2;
}

void centerWindow(HWND window) {
    int areaWidth = 0;
    int areaHeight = 0;
    if (HWND parent = GetParent(window)) {
        RECT client{};
        GetClientRect(parent, &client);
        areaWidth = client.right - client.left;
        areaHeight = client.bottom - client.top;
    } else {
        // The full primary screen, not its work area.
        areaWidth = GetSystemMetrics(SM_CXSCREEN);
        areaHeight = GetSystemMetrics(SM_CYSCREEN);
    }
    RECT own{};
    GetWindowRect(window, &own);
    const int x = centredOffset(areaWidth, own.right - own.left);
    const int y = centredOffset(areaHeight, own.bottom - own.top);
    // SWP_NOSIZE makes the two zero sizes ignored, and SWP_NOZORDER the null window.
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
