// Reads a window and its controls back and compares them with their table.
#include "layout_check.h"

#include <gtest/gtest.h>

#include "support/window_driver.h"
#include "ui/center_window.h"
#include "ui/dpi_scale.h"
#include "ui/fonts.h"
#include "ui/window_class.h"

using namespace testing_support;

namespace {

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

bool sameClass(const std::wstring& actual, const std::wstring& expected) {
    return CompareStringOrdinal(actual.c_str(), -1, expected.c_str(), -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

void expectWindowLayout(HWND window, const WindowRow& expectedWindow, const std::vector<ControlRow>& controls) {
    ASSERT_TRUE(IsWindow(window));
    EXPECT_EQ(windowClass(window), windowClassName);
    EXPECT_EQ(windowText(window), expectedWindow.title);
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
        EXPECT_EQ(r.right - r.left, dpiScale(row.width)) << "width";
        EXPECT_EQ(r.bottom - r.top, dpiScale(row.height)) << "height";
    }
}
