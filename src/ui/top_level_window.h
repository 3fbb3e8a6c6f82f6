// What every top-level window of the launcher shares: its set-up and its controls laid out in
// 96-dpi units.
#pragma once

#include <windows.h>

#include <string>

// One child control; the geometry is in 96-dpi units, client coordinates of the parent.
struct ControlLayout {
    const wchar_t* className;
    DWORD style;
    int x;
    int y;
    int width;
    int height;
    int id;
};

// A hidden top-level window of the launcher's class, sizes scaled, without its sizing frame,
// with the big icon 129. Null when it cannot be made.
HWND createTopLevelWindow(HINSTANCE instance, const wchar_t* title, DWORD style, int width, int height);
// Destroys a window whose build failed before it was shown. Its WM_DESTROY posts the quit that
// ends a question's loop; a window that never ran one takes the quit back, or it would end the
// thread's next loop at once. A null window is no window.
void destroyUnshownWindow(HWND window);

HWND createControl(HWND parent, HINSTANCE instance, const ControlLayout& layout, const wchar_t* text = L"");
// The same control with the font set; null, and no font set, when it cannot be made.
HWND createControlWithFont(HWND parent, HINSTANCE instance, const ControlLayout& layout, HFONT font,
                           const wchar_t* text = L"");
