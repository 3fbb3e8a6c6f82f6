// Reads a window and its controls back and compares them with their table.
#include "layout_check.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include "core/unique_handles.h"
#include "support/text.h"
#include "support/window_driver.h"
#include "ui/center_window.h"
#include "ui/dpi_scale.h"
#include "ui/fonts.h"
#include "ui/window_class.h"
#include "ui_test_setup.h"

using namespace testing_support;

namespace {

// Fonts are compared by handle, so a control must carry the very same font object, not a
// lookalike. Null for FontKind::none matches what WM_GETFONT answers for a control that was never
// given a font.
HFONT fontOf(FontKind kind) {
    switch (kind) {
    case FontKind::title:
        return titleFont;
    case FontKind::text:
        return textFont;
    case FontKind::fixedStock:
        return static_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
    case FontKind::none:
        break;
    }
    return nullptr;
}

// Window class names ignore case: the system reports "Static" or "Edit" where the tables say
// "static" and "edit". The lengths of -1 mean null-terminated strings, and TRUE ignores case.
bool sameClass(const std::wstring& actual, const std::wstring& expected) {
    return CompareStringOrdinal(actual.c_str(), -1, expected.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The size of a static's text as the control draws it, wrapped at the control's own width.
SIZE staticTextSize(HWND control, const std::wstring& text, int controlWidth) {
    const DWORD style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE));
    // The static types are numbers in the low bits, not separate flags, so they are compared after
    // masking. SS_CENTERIMAGE is a flag outside the mask and also keeps the text on one line.
    const DWORD type = style & SS_TYPEMASK;
    const bool oneLine = type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP || (style & SS_CENTERIMAGE);
    UINT format = DT_CALCRECT | DT_EXPANDTABS | (oneLine ? DT_SINGLELINE : DT_WORDBREAK);
    if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
    const tamrix::UniqueWindowDc owned({control, GetDC(control)});
    const HDC dc = owned.get().dc;
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
    // Null from WM_GETFONT means that the control draws with the system font, so that one is
    // measured.
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    // For wrapped text the width sets where lines break and the bottom edge grows. For one line
    // the right edge moves to the end of the text, possibly past controlWidth, which is how a cut
    // text is noticed.
    RECT needed{0, 0, controlWidth, 0};
    DrawTextW(dc, text.c_str(), -1, &needed, format);
    // The old font goes back before the device context is released at the end of the function.
    SelectObject(dc, old);
    return {needed.right - needed.left, needed.bottom - needed.top};
}

}  // namespace

// Both lengths are scaled before subtracting, because rounding can make this a pixel different
// from scaling the difference.
int Length::pixels() const {
    return dpiScale(units) - dpiScale(lessUnits);
}

void expectTextFits(HWND control) {
    const std::wstring text = windowText(control);
    const std::wstring className = windowClass(control);
    // An edit field can scroll to text that does not fit, so it is not measured.
    if (text.empty() || sameClass(className, L"edit")) return;
    SCOPED_TRACE("text \"" + narrow(text) + "\"");
    const RECT own = rectInParent(control);
    RECT parentClient{};
    GetClientRect(GetParent(control), &parentClient);
    RECT shown{};
    // A control may reach past its parent's client area, so only the overlap counts as shown.
    // Without any overlap the rectangle is empty and every text fails.
    IntersectRect(&shown, &own, &parentClient);
    const int shownWidth = shown.right - shown.left;
    const int shownHeight = shown.bottom - shown.top;
    SIZE needed{};
    if (sameClass(className, L"button")) {
        // The control's own measure: box or frame, margins and the text on one line.
        ASSERT_TRUE(SendMessageW(control, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&needed)));
    } else if (sameClass(className, L"static")) {
        // Wrapped at the control's full width, not the shown one, since the control breaks its
        // lines there even when part of it is hidden.
        needed = staticTextSize(control, text, own.right - own.left);
    } else {
        return;
    }
    EXPECT_LE(needed.cx, shownWidth) << "text cut at the right";
    EXPECT_LE(needed.cy, shownHeight) << "text cut at the bottom";
}

void expectWindowLayout(HWND window, const WindowRow& expectedWindow, const std::vector<ControlRow>& controls) {
    ASSERT_TRUE(IsWindow(window));
    // At another dpi than the run asked for, every comparison below would still hold.
    EXPECT_EQ(dpiScale(96), expectedScreenDpi()) << "the screen's dpi";
    EXPECT_EQ(windowClass(window), windowClassName);
    EXPECT_EQ(windowText(window), expectedWindow.title);
    // Bits that the system sets or that change with the window's state; they are masked out so
    // that the table holds just the style asked for.
    const DWORD systemBits = WS_VISIBLE | WS_DISABLED | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & ~systemBits, expectedWindow.style)
        << std::hex << "style of the window";
    EXPECT_EQ(GetWindowLongW(window, GWL_EXSTYLE) & ~WS_EX_WINDOWEDGE, 0) << "extended style";
    EXPECT_EQ(GetMenu(window), nullptr);
    const RECT outer = rectInParent(window);
    const int width = dpiScale(expectedWindow.width);
    const int height = dpiScale(expectedWindow.height);
    EXPECT_EQ(outer.right - outer.left, width) << "outer width";
    EXPECT_EQ(outer.bottom - outer.top, height) << "outer height";
    EXPECT_EQ(outer.left, centredOffset(GetSystemMetrics(SM_CXSCREEN), width)) << "centred x";
    EXPECT_EQ(outer.top, centredOffset(GetSystemMetrics(SM_CYSCREEN), height)) << "centred y";
    EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0) << "big icon";

    const std::vector<HWND> children = childWindows(window);
    // Fatal, because the loop below uses one index for both lists and would read past the end of
    // children if they were fewer.
    ASSERT_EQ(children.size(), controls.size()) << "number of controls";
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const ControlRow& row = controls[i];
        HWND control = children[i];
        SCOPED_TRACE("control row " + std::to_string(i + 1));
        EXPECT_TRUE(sameClass(windowClass(control), row.className)) << "class";
        EXPECT_EQ(GetDlgCtrlID(control), row.id) << "id";
        DWORD style = static_cast<DWORD>(GetWindowLongW(control, GWL_STYLE)) & ~WS_DISABLED;
        DWORD expectedStyle = row.style;
        // An edit control takes WS_BORDER out of its style when it is made and draws the border itself.
        if (sameClass(row.className, L"edit")) {
            style &= ~WS_BORDER;
            expectedStyle &= ~WS_BORDER;
        }
        // Checking a radio button moves the group's tab stop onto it.
        if ((row.style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
            style &= ~WS_TABSTOP;
            expectedStyle &= ~WS_TABSTOP;
        }
        EXPECT_EQ(style, expectedStyle) << std::hex << "style";
        EXPECT_TRUE(windowText(control) == row.text) << "text";
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), fontOf(row.font)) << "font";
        const RECT r = rectInParent(control);
        EXPECT_EQ(r.left, dpiScale(row.x)) << "x";
        EXPECT_EQ(r.top, dpiScale(row.y)) << "y";
        EXPECT_EQ(r.right - r.left, row.width.pixels()) << "width";
        EXPECT_EQ(r.bottom - r.top, row.height.pixels()) << "height";
        expectTextFits(control);
    }
}
