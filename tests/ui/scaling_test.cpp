// The dpi arithmetic, the fonts and centring.
#include <gtest/gtest.h>

#include "core/unique_handles.h"
#include "ui/center_window.h"
#include "ui/dpi_scale.h"
#include "ui/fonts.h"
#include "ui_test_setup.h"

namespace {

// Pins down how lengths become pixels, how the two fonts derive from the system's menu font and
// where centred windows land. Pure functions run through tables of numbers, and the same rules are
// then checked against the real screen or real windows. The two roundings differ: scaling rounds
// up, centring cuts toward zero.
struct ScaleRow {
    int dpi;
    int units;
    int pixels;
};

// The result is units * dpi / 96 rounded toward positive infinity, also below zero: 1 unit at 120
// dpi is 1.25 and gives 2, while -1 is -1.25 and gives -1. An exact result must not be pushed up,
// so 96 units at 97 dpi give 97.
TEST(DpiScale, ArithmeticAtEachDpi) {
    const ScaleRow rows[] = {
        {96, 0, 0},     {96, 1, 1},     {96, 531, 531}, {96, -1, -1},   {96, -25, -25}, {120, 1, 2},
        {120, 10, 13},  {120, 531, 664}, {120, -1, -1}, {144, -1, -1},  {144, 3, 5},    {192, -1, -2},
        {192, 420, 840}, {97, 96, 97},
    };
    for (const ScaleRow& row : rows)
        EXPECT_EQ(scaleAtDpi(row.dpi, row.units), row.pixels) << row.dpi << " dpi, " << row.units << " units";
}

TEST(DpiScale, ScreenDpiIsTheRoundedMeanOfBothAxes) {
    EXPECT_EQ(dpiFromDeviceCaps(96, 96), 96);
    EXPECT_EQ(dpiFromDeviceCaps(96, 97), 97);  // 96.5 rounds away from zero
    EXPECT_EQ(dpiFromDeviceCaps(96, 95), 96);  // 95.5 as well
    EXPECT_EQ(dpiFromDeviceCaps(120, 144), 132);
}

TEST(DpiScale, UsesTheMeasuredScreenDpi) {
    const tamrix::UniqueScreenDc screen(GetDC(nullptr));
    const int dpi =
        dpiFromDeviceCaps(GetDeviceCaps(screen.get(), LOGPIXELSX), GetDeviceCaps(screen.get(), LOGPIXELSY));
    for (int units : {-1, 0, 1, 17, 420, 800}) EXPECT_EQ(dpiScale(units), scaleAtDpi(dpi, units));
    // The loop only shows that both sides agree; this ties the dpi itself to the run's setting.
    EXPECT_EQ(dpi, expectedScreenDpi()) << "the dpi this run asked the prefix for";
}

TEST(Fonts, HeadingIsTheHeavyMenuFontTwoPixelsTaller) {
    createFonts();
    ASSERT_NE(titleFont, nullptr);
    ASSERT_NE(textFont, nullptr);
    NONCLIENTMETRICSW metrics{};
    // 500 bytes is ten ints and five LOGFONTW of 92 bytes each, the structure without its last
    // member iPaddedBorderWidth.
    metrics.cbSize = 500;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, 500, &metrics, 0);
    LOGFONTW title{};
    LOGFONTW text{};
    GetObjectW(titleFont, sizeof(title), &title);
    GetObjectW(textFont, sizeof(text), &text);
    // A negative lfHeight gives the character height, so taking 2 away makes the font larger: -12
    // becomes -14.
    EXPECT_EQ(title.lfHeight, metrics.lfMenuFont.lfHeight - 2);
    EXPECT_EQ(title.lfWeight, 900);
    EXPECT_STREQ(title.lfFaceName, metrics.lfMenuFont.lfFaceName);
    EXPECT_EQ(text.lfHeight, metrics.lfMenuFont.lfHeight);
    EXPECT_EQ(text.lfWeight, metrics.lfMenuFont.lfWeight);
    EXPECT_STREQ(text.lfFaceName, metrics.lfMenuFont.lfFaceName);
    // Made once: asking again gives the same handles.
    HFONT first = titleFont;
    EXPECT_EQ(headingFont(), first);
}

struct CentreRow {
    int area;
    int size;
    int offset;
};

// Truncation shows only with odd negative differences: (1000 - 1003) / 2 is -1.5 and gives -1,
// where rounding down would give -2.
TEST(CenterWindow, OffsetTruncatesTowardZeroAndGoesNegative) {
    const CentreRow rows[] = {{1000, 400, 300}, {1000, 1001, 0}, {1000, 1003, -1}, {1000, 1000, 0}, {600, 1999, -699}};
    for (const CentreRow& row : rows) EXPECT_EQ(centredOffset(row.area, row.size), row.offset) << row.size;
}

TEST(CenterWindow, ChildLargerThanItsParentStandsAtANegativePosition) {
    ensureWindowClass();
    HWND parent = CreateWindowExW(0, L"TAMRIX", L"parent", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    RECT client{};
    GetClientRect(parent, &client);
    ASSERT_EQ(client.right, 600);
    const CentreRow rows[] = {{600, 601, 0}, {600, 603, -1}, {600, 200, 200}, {600, 1000, -200}};
    for (const CentreRow& row : rows) {
        // Every child starts at 5, 5, which matches none of the expected positions, so a call that
        // moved nothing fails.
        HWND child = CreateWindowExW(0, L"static", L"", WS_CHILD, 5, 5, row.size, 100, parent, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
        centerWindow(child);
        RECT r{};
        GetWindowRect(child, &r);
        // GetWindowRect answers in screen coordinates, while a child's position is counted in its
        // parent's client area.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, row.offset) << row.size;
        EXPECT_EQ(r.top, 200) << row.size;  // (500 - 100) / 2
        DestroyWindow(child);
    }
    DestroyWindow(parent);
}

TEST(CenterWindow, TopLevelWindowLargerThanTheScreenGoesOffItsTopLeft) {
    ensureWindowClass();
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // The excess of 301 and 3 pixels gives -301 / 2 = -150 and -3 / 2 = -1, whatever the screen's
    // size.
    HWND window = CreateWindowExW(0, L"TAMRIX", L"big", WS_POPUP, 0, 0, screenWidth + 301, screenHeight + 3, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    centerWindow(window);
    RECT r{};
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, -150);
    EXPECT_EQ(r.top, -1);
    DestroyWindow(window);
}

}  // namespace
