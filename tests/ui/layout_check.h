// Table-driven read-back of a live window: its class, title, style and size, and every
// control's class, id, style, text, font, position and size through dpiScale.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

enum class FontKind { none, title, text, fixedStock };

struct WindowRow {
    std::wstring title;
    DWORD style;  // without WS_VISIBLE, WS_DISABLED and the clip bits the system adds
    int width;    // 96-dpi units, outer size
    int height;
};

struct ControlRow {
    std::wstring className;
    DWORD style;
    int x;  // 96-dpi units, client coordinates of the window
    int y;
    int width;
    int height;
    int id;
    FontKind font;
    std::wstring text;
};

// One expectation per mismatching value, each naming the control's row.
void expectWindowLayout(HWND window, const WindowRow& expectedWindow, const std::vector<ControlRow>& controls);
