// The pictures of the windows: only of this test's own windows or of its child's, never what
// another program has in front; a picture that cannot be taken leaves no file behind.
#include <gtest/gtest.h>

#include <windows.h>

#include "support/file_io.h"
#include "support/process.h"
#include "support/process_windows.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/window_driver.h"
#include "ui_test_setup.h"

using namespace testing_support;

namespace {

// The launcher without a payload: "-h" shows its error box and waits for OK. Waited for until
// the box is shown: a box that is made but not yet shown comes up over any window shown before
// it.
struct BoxChild {
    explicit BoxChild(const TempDir& dir)
        : process(startProcess(L"\"" + programBesideTests(L"..\\launcher.exe") + L"\" -h -tmpdir \"" + dir.path() +
                               L"\"")) {
        shown = waitUntil([&] {
            for (HWND window : processWindows(process.id))
                if (windowClass(window) == L"#32770") box = window;
            return box != nullptr && IsWindowVisible(box);
        });
    }
    ~BoxChild() {
        if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
        waitForProcess(process, 20000);
    }
    StartedProcess process;
    HWND box = nullptr;
    bool shown = false;
};

// An earlier run's picture under the name, which a skipped picture must not leave standing.
std::wstring plantOldPicture(const std::wstring& folder, const std::wstring& name) {
    const std::wstring path = folder + L"\\" + name + L".png";
    writeBytes(path, "an older picture");
    return path;
}

TEST(Screenshot, TakesOnlyThisTestsOrItsChildsWindowsWithNothingInFront) {
    ensureWindowClass();
    TempDir firstDir;
    TempDir secondDir;
    BoxChild first(firstDir);
    ASSERT_TRUE(first.shown);
    BoxChild second(secondDir);
    ASSERT_TRUE(second.shown);
    // Both in a corner, away from the other tests' windows in the middle of the screen, the
    // second box in front of the first.
    for (HWND box : {first.box, second.box})
        SetWindowPos(box, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowPos(second.box, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_TRUE(waitUntil([&] {
        for (HWND above = GetWindow(first.box, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV))
            if (above == second.box) return true;
        return false;
    })) << "the second box in front of the first";

    const std::wstring shown = saveWindowPicture(second.box, L"screenshot_child");
    ASSERT_FALSE(shown.empty()) << "the child's box in front";
    EXPECT_GT(readBytes(shown).size(), 1000u);
    DeleteFileW(shown.c_str());
    const std::wstring folder = shown.substr(0, shown.find_last_of(L'\\'));

    const std::wstring covered = plantOldPicture(folder, L"screenshot_covered_child");
    EXPECT_TRUE(saveWindowPicture(first.box, L"screenshot_covered_child").empty()) << "another program's box in front";
    EXPECT_FALSE(exists(covered));

    // The desktop belongs to Wine's desktop process, which this test did not start.
    const std::wstring foreign = plantOldPicture(folder, L"screenshot_foreign");
    EXPECT_TRUE(saveWindowPicture(GetDesktopWindow(), L"screenshot_foreign").empty());
    EXPECT_FALSE(exists(foreign));

    HWND hidden = CreateWindowExW(0, L"TAMRIX", L"hidden", WS_CAPTION, 0, 0, 200, 100, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(hidden, nullptr);
    const std::wstring nothing = plantOldPicture(folder, L"screenshot_hidden");
    EXPECT_TRUE(saveWindowPicture(hidden, L"screenshot_hidden").empty()) << "a hidden window shows nothing";
    EXPECT_FALSE(exists(nothing));
    DestroyWindow(hidden);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
}

}  // namespace
