// The set-up of the launcher's top-level windows and their controls.
#include "ui/main_window.h"

#include "ui/dpi_scale.h"
#include "ui/window_class.h"

// Creates the launcher's windows and controls and pumps their messages. A caller makes the
// top-level window first, passes it as parent to the control functions and then runs the loop,
// which returns at WM_QUIT. The window starts at 0,0 and is placed by the caller. The steps after
// its creation leave the handle as it is, so a failed creation comes back as null.
HWND createMainWindow(HINSTANCE instance, const wchar_t* title, DWORD style, int width, int height) {
    HWND window = CreateWindowExW(0, windowClassName, title, style, 0, 0, dpiScale(width), dpiScale(height), nullptr,
                                  nullptr, instance, nullptr);
    // Made with a sizing frame and then fixed: no resizing, no minimise or maximise box.
    SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) & ~WS_THICKFRAME);
    HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(launcherIconId), IMAGE_ICON, 0, 0,
                             LR_DEFAULTSIZE);
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    return window;
}

HWND createControl(HWND parent, HINSTANCE instance, const ControlLayout& layout, const wchar_t* text) {
    // For a child window the menu argument carries the control id, hence the widening to pointer
    // size before the cast.
    return CreateWindowExW(0, layout.className, text, layout.style, dpiScale(layout.x), dpiScale(layout.y),
                           dpiScale(layout.width), dpiScale(layout.height), parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(layout.id)), instance, nullptr);
}

HWND createControlWithFont(HWND parent, HINSTANCE instance, const ControlLayout& layout, HFONT font,
                           const wchar_t* text) {
    HWND control = createControl(parent, instance, layout, text);
    if (control) setFont(control, font);
    return control;
}

void setFont(HWND control, HFONT font) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

int showFailureBox(const wchar_t* text, const wchar_t* caption) {
    return MessageBoxW(nullptr, text, caption, MB_OK);
}

void runMessageLoop(void (*onMessage)(const MSG& message)) {
    MSG message;
    for (;;) {
        const BOOL result = GetMessageW(&message, nullptr, 0, 0);
        if (result == 0) return;
        // -1 reports a failed call, so there is no message to pass on.
        if (result == -1) continue;
        if (onMessage) onMessage(message);
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}
