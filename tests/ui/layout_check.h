// Table-driven read-back of a live window: its class, title, style and size, and every
// control's class, id, style, text, font, position and size through dpiScale; and whether the
// text of each control fits the part of it that shows.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

enum class FontKind { none, title, text, fixedStock };

// A length in 96-dpi units, or the difference of two lengths scaled one at a time, as the
// windows form a size from two layout values.
struct Length {
    Length(int units) : units(units) {}
    Length(int units, int lessUnits) : units(units), lessUnits(lessUnits) {}
    int pixels() const;
    int units;
    int lessUnits = 0;
};

// dpiScale(units) - dpiScale(lessUnits).
inline Length difference(int units, int lessUnits) { return Length(units, lessUnits); }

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
    Length width;
    Length height;
    int id;
    FontKind font;
    std::wstring text;
};

// One expectation per mismatching value, each naming the control's row. The screen must have
// the dpi the test run asks for (expectedScreenDpi).
void expectWindowLayout(HWND window, const WindowRow& expectedWindow, const std::vector<ControlRow>& controls);

// A static's or button's text, in the control's font, fits the part of the control that lies
// inside its parent's client area: on one line where the control shows one line, within its
// height where it wraps. Edit fields scroll their text and are not checked.
void expectTextFits(HWND control);
