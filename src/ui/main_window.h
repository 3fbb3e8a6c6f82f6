// What every top-level window of the launcher shares: its set-up, its controls laid out in
// 96-dpi units, the failure box and the message loop of a question.
#pragma once

#include <windows.h>

#include <string>

inline constexpr wchar_t failedWindowCaption[] = L"FAILED ";  // windows, bands, statics, text areas
inline constexpr wchar_t failedControlCaption[] = L"...";     // edit fields and buttons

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
HWND createMainWindow(HINSTANCE instance, const wchar_t* title, DWORD style, int width, int height);

HWND createControl(HWND parent, HINSTANCE instance, const ControlLayout& layout, const wchar_t* text = L"");
// The same control with the font set; null, and no font set, when it cannot be made.
HWND createControlWithFont(HWND parent, HINSTANCE instance, const ControlLayout& layout, HFONT font,
                   const wchar_t* text = L"");

void setFont(HWND control, HFONT font);

// MessageBoxW without owner, one OK button.
int showFailureBox(const wchar_t* text, const wchar_t* caption);

// Runs until WM_QUIT; no dialog navigation, so Tab, Enter and Escape mean nothing. onMessage,
// when given, sees every message before it is translated and dispatched.
void runMessageLoop(void (*onMessage)(const MSG& message) = nullptr);
