// The window class as registered and the window procedure's rows that need no question open.
#include <gtest/gtest.h>

#include <windows.h>

#include "core/instance_handle.h"
#include "core/unique_handles.h"
#include "ui/control_ids.h"
#include "ui/window_class.h"
#include "ui_test_setup.h"

namespace {

// Sends messages straight to a window of the registered class and checks what the window procedure
// does with them. Each test gets a fresh window from SetUp, and TearDown destroys it and empties
// the thread's queue. SendMessageW on the window's own thread runs the procedure before it
// returns, so effects can be checked on the next line without a message loop.
class WindowProcTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureWindowClass();
        window = CreateWindowExW(0, windowClassName, L"rows", WS_CAPTION | WS_SYSMENU, 0, 0, 300, 200, nullptr,
                                 nullptr, instanceHandle, nullptr);
        ASSERT_NE(window, nullptr);
    }
    // Destroying the window posts WM_QUIT, which must not stay in the queue for the next test.
    // Where a test has already destroyed the window, DestroyWindow just returns FALSE and the
    // draining is still needed.
    void TearDown() override {
        DestroyWindow(window);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // For a WS_CHILD window the menu parameter carries the control id, which is how the header is
    // told from other statics.
    HWND makeStatic(int id) {
        return CreateWindowExW(0, L"static", L"", WS_CHILD, 0, 0, 10, 10, window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instanceHandle, nullptr);
    }
    HWND window = nullptr;
};

TEST_F(WindowProcTest, ClassIsRegisteredWithItsRecord) {
    WNDCLASSEXW record{};
    record.cbSize = sizeof(record);
    ASSERT_TRUE(GetClassInfoExW(instanceHandle, windowClassName, &record));
    EXPECT_EQ(record.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(record.lpfnWndProc, windowProc);
    EXPECT_EQ(record.cbClsExtra, 0);
    EXPECT_EQ(record.cbWndExtra, 0);
    EXPECT_NE(record.hIcon, nullptr) << "icon 129";
    EXPECT_NE(record.hIconSm, nullptr);
    EXPECT_EQ(record.hCursor, LoadCursorW(nullptr, IDC_ARROW));
    // A class background may be a system colour index plus one in place of a brush handle.
    EXPECT_EQ(reinterpret_cast<INT_PTR>(record.hbrBackground), COLOR_WINDOW + 1);
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(record.lpszMenuName), 129u);
    EXPECT_EQ(GetMenu(window), nullptr) << "no menu resource 129, so no menu bar";
}

TEST_F(WindowProcTest, CommandsOutsideTheTableDoNothing) {
    // 104 is the edit field's change notification; 106 is no control's id; 1 and 2 are what
    // Enter and Escape would send through dialog navigation.
    for (WPARAM command : {WPARAM{104}, MAKEWPARAM(104, EN_CHANGE), WPARAM{105}, WPARAM{106}, WPARAM{0}, WPARAM{999},
                           WPARAM{IDOK}, WPARAM{IDCANCEL}}) {
        EXPECT_EQ(SendMessageW(window, WM_COMMAND, command, 0), 0) << command;
        EXPECT_TRUE(IsWindow(window)) << command;
        EXPECT_TRUE(IsWindowEnabled(window)) << command;
    }
}

TEST_F(WindowProcTest, StaticsAreBlackOnWhiteInTheHeaderAndOnGreyElsewhere) {
    const tamrix::UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    HWND header = makeStatic(controlid::onWhiteId);
    HWND other = makeStatic(controlid::noId);
    const LRESULT first =
        SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.get()), reinterpret_cast<LPARAM>(header));
    EXPECT_EQ(GetTextColor(dc.get()), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(dc.get()), RGB(255, 255, 255));
    const LRESULT second =
        SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.get()), reinterpret_cast<LPARAM>(other));
    EXPECT_EQ(GetTextColor(dc.get()), RGB(0, 0, 0));
    EXPECT_EQ(GetBkColor(dc.get()), RGB(240, 240, 240));
    EXPECT_EQ(first, second) << "one brush, made once";
    EXPECT_EQ(reinterpret_cast<HBRUSH>(first), staticBrush);
    LOGBRUSH brush{};
    ASSERT_EQ(GetObjectW(staticBrush, sizeof(brush), &brush), static_cast<int>(sizeof(brush)));
    EXPECT_EQ(brush.lbStyle, static_cast<UINT>(BS_SOLID));
    EXPECT_EQ(brush.lbColor, RGB(240, 240, 240));
}

TEST_F(WindowProcTest, DestroyingAnyWindowOfTheClassPostsQuit) {
    ASSERT_TRUE(DestroyWindow(window));
    MSG quit{};
    // The filter takes only WM_QUIT, so other messages waiting in the queue cannot be mistaken for
    // it; wParam carries the exit code, here 0.
    ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 0u);
}

// The message carries only the button's id, with no notification code and a null control handle,
// and the result is still 0 although the window is gone.
TEST_F(WindowProcTest, AgreeRowDestroysTheWindow) {
    EXPECT_EQ(SendMessageW(window, WM_COMMAND, controlid::agreeButtonId, 0), 0);
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
