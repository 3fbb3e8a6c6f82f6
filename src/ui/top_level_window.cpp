// The set-up of the launcher's top-level windows and their controls.
#include "ui/top_level_window.h"

#include "ui/dpi_scale.h"
#include "ui/fonts.h"
#include "ui/window_class.h"

HWND createTopLevelWindow(HINSTANCE instance, const wchar_t* title, DWORD style, int width, int height) {
    // The class name is looked up at this call, so registerWindowClass must have run first. Only
    // the sizes are scaled; the position stays at 0, 0.
    HWND window = CreateWindowExW(0, windowClassName, title, style, 0, 0, dpiScale(width), dpiScale(height), nullptr,
                                  nullptr, instance, nullptr);
    // Made with a sizing frame and then fixed: no resizing, no minimise or maximise box.
    SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) & ~WS_THICKFRAME);
    HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(launcherIconId), IMAGE_ICON, 0, 0,
                             LR_DEFAULTSIZE);
    // WM_SETICON does not hand the icon over: the window only refers to it, so it must live as
    // long as the window.
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    return window;
}

void destroyUnshownWindow(HWND window) {
    // When nothing was destroyed, no quit was posted either, so the queue is left alone.
    if (!DestroyWindow(window)) return;
    MSG quit;
    // DestroyWindow runs WM_DESTROY before it returns, so the quit is already pending here.
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

HWND createControl(HWND parent, HINSTANCE instance, const ControlLayout& layout, const wchar_t* text) {
    // For a child window the menu parameter carries the control id, which windowProc gets back in
    // the low word of WM_COMMAND.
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
