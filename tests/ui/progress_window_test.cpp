// The progress window: its layout, its operations and its one failure box.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <memory>

#include "box_watcher.h"
#include "layout_check.h"
#include "support/creation_failure.h"
#include "support/screenshot.h"
#include "ui/dpi_scale.h"
#include "ui/fonts.h"
#include "ui/progress_window.h"
#include "ui_test_setup.h"

namespace {

// Builds real progress windows on the test thread, calls their operations directly and reads the
// controls back with window messages. No loop runs in the background, so posted messages and
// painting wait until a test pumps them here. Pumping drops WM_QUIT, because destroying a progress
// window posts one that would otherwise reach the next test. Most tests hold their window in an
// owner that destroys it and then pumps; the last one cleans up by hand.
void pumpPending() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Ties window and queue to the test's scope: the destructor body runs while progress still exists,
// destroys its window and then clears the quit this posts. If the test has already destroyed the
// window, DestroyWindow merely fails.
struct OwnedProgress {
    ~OwnedProgress() {
        DestroyWindow(progress.window);
        pumpPending();
    }
    // The class before the window: members are made in this order.
    const bool classRegistered = (ensureWindowClass(), true);
    ProgressWindow progress{L"Demo"};
};

// PBM_GETRANGE fills the structure given in lParam; the FALSE only selects which limit the message
// returns, and that value is not used here.
PBRANGE barRange(HWND bar) {
    PBRANGE range{};
    SendMessageW(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    return range;
}

// The position the control itself holds, as opposed to the position member the window object
// counts; the tests compare both.
int barPosition(HWND bar) {
    return static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0));
}

// Cuts after 511 characters. The longest text here is the 19-character path prefix plus 103
// characters, 122 in all.
std::wstring textOf(HWND window) {
    wchar_t buffer[512] = {};
    GetWindowTextW(window, buffer, 512);
    return buffer;
}

class ProgressWindowTest : public ::testing::Test {
protected:
    // The last test makes its window without OwnedProgress and so relies on this registration.
    static void SetUpTestSuite() { ensureWindowClass(); }
};

TEST_F(ProgressWindowTest, IsBuiltHiddenAsItsTableSays) {
    OwnedProgress owned;
    ProgressWindow& p = owned.progress;
    EXPECT_FALSE(IsWindowVisible(p.window));
    const DWORD child = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    // The heading starts at 10 and is 420 wide, so it runs past the 420-unit window; a text check
    // therefore has to measure the visible part, not the control's size.
    expectWindowLayout(p.window, {L"Initializing Application", WS_CAPTION, 420, 180},
                       {
                           {L"static", child | SS_GRAYFRAME, -1, -1, 421, 50, 105, FontKind::none, L""},
                           {L"static", child | SS_SIMPLE, 10, 15, 420, 60, 105, FontKind::title, L"Starting Demo"},
                           {L"static", child | SS_LEFT, 0, 50, 420, 140, 0, FontKind::none, L""},
                           {L"static", child | SS_SIMPLE, 22, 60, 385, 60, 0, FontKind::text,
                            L"Unpacking runtime components."},
                           {L"static", child | SS_SIMPLE, 22, 80, 385, 60, 0, FontKind::text, L""},
                           {L"msctls_progress32", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 22, 110, 357, 17, 0,
                            FontKind::none, L""},
                       });
    EXPECT_EQ(GetSystemMenu(p.window, FALSE), nullptr) << "no system menu, so no close box";
    const PBRANGE range = barRange(p.bar);
    EXPECT_EQ(range.iLow, 0);
    EXPECT_EQ(range.iHigh, 100);
    // Hidden there is nothing to see: the picture shows it as show() first brings it up.
    p.show();
    // Painting is delivered through the queue, so it has to be pumped before the picture is taken.
    pumpPending();
    EXPECT_FALSE(testing_support::saveWindowPicture(p.window, L"progress_as_built").empty());
}

TEST_F(ProgressWindowTest, FirstRangeWinsAndAdvanceCounts) {
    OwnedProgress owned;
    ProgressWindow& p = owned.progress;
    p.advance(7);  // before any range: within the default 0 to 100
    EXPECT_EQ(barPosition(p.bar), 7);
    // The first range also restarts the count: the 7 from before is dropped and the position is 0.
    p.setRange(0, 5);
    EXPECT_EQ(p.position, 0);
    p.advance(2);
    // Ignored as a whole: the upper limit stays 5 and the position stays 2, so the next step gives
    // 3.
    p.setRange(0, 2);
    EXPECT_EQ(p.position, 2) << "a later range does not reset the position";
    EXPECT_EQ(barRange(p.bar).iHigh, 5);
    p.advance(1);
    EXPECT_EQ(barPosition(p.bar), 3);
    EXPECT_EQ(p.position, 3);
}

TEST_F(ProgressWindowTest, RangeTravelsAsSixteenBitValues) {
    OwnedProgress owned;
    owned.progress.setRange(0, 70000);
    // Only the low 16 bits arrive: 70000 - 65536 = 4464.
    EXPECT_EQ(barRange(owned.progress.bar).iHigh, 70000 & 0xFFFF);
}

struct PathRow {
    std::size_t folderLength;
    std::wstring version;
    std::wstring expectedShown;  // built from the folder below
};

TEST_F(ProgressWindowTest, InstallationPathIsShortenedToFortyTwoCharacters) {
    // Starts with the three characters of the drive and adds cycling letters up to 60, so a cut
    // one place off gives a different text.
    std::wstring folder60 = L"C:\\";
    while (folder60.size() < 60) folder60 += static_cast<wchar_t>(L'a' + folder60.size() % 26);
    const std::wstring version38(38, L'v');
    const std::wstring version39(39, L'w');
    // The limit is 42 characters, and the dots with the backslash take 4. A folder of 42 stays as
    // it is, without the version; one of 43 is cut to 35, since 35 + 4 + 3 = 42. A version of 38
    // fills the line alone, 4 + 38 = 42. For a version of 39 the table expects the folder uncut,
    // 60 + 4 + 39 = 103 characters.
    const struct {
        std::wstring folder;
        std::wstring version;
        std::wstring shown;
    } rows[] = {
        {folder60.substr(0, 42), L"1.2", folder60.substr(0, 42)},
        {folder60.substr(0, 43), L"1.2", folder60.substr(0, 35) + L"...\\1.2"},
        {folder60, L"1.2", folder60.substr(0, 35) + L"...\\1.2"},
        {folder60, version38, L"...\\" + version38},
        {folder60, version39, folder60 + L"...\\" + version39},
        {L"", L"1.2", L""},
    };
    OwnedProgress owned;
    for (const auto& row : rows) {
        EXPECT_EQ(shortenedInstallationPath(row.folder, row.version), row.shown) << row.version;
        // One window serves all rows, so each call has to replace the text of the row before; the
        // empty folder leaves just the prefix.
        owned.progress.setInstallationPath(row.folder, row.version);
        EXPECT_EQ(textOf(owned.progress.detailLabel), L"Installation path: " + row.shown);
    }
    EXPECT_EQ(shortenedInstallationPath(folder60, L"1.2").size(), 42u);
}

TEST_F(ProgressWindowTest, SetTextsChangesCaptionHeadingAndBothLines) {
    OwnedProgress owned;
    ProgressWindow& p = owned.progress;
    p.setTexts(L"Installing", L"", L"Copying files.", L"Please wait");
    EXPECT_EQ(textOf(p.window), L"Installing");
    // An empty name leaves the fixed word with its trailing space.
    EXPECT_EQ(textOf(p.titleLabel), L"Starting ");
    EXPECT_EQ(textOf(p.statusLabel), L"Copying files.");
    EXPECT_EQ(textOf(p.detailLabel), L"Please wait");
    p.setTitle(L"Model Viewer");
    EXPECT_EQ(textOf(p.titleLabel), L"Starting Model Viewer");
}

TEST_F(ProgressWindowTest, ShowHideAndHideAfterDestruction) {
    OwnedProgress owned;
    ProgressWindow& p = owned.progress;
    p.setTitle(L"Model Viewer");
    // This folder has 53 characters, so it is cut to 42 - 4 - 5 = 33 and the line ends in
    // "Ta...\7.4.1".
    p.setInstallationPath(L"C:\\Users\\someone\\AppData\\Local\\TamrixRuntime\\runtimes", L"7.4.1");
    p.setRange(0, 4);
    p.advance(1);
    p.show();
    // show and hide are each called twice, since a repeated call should change nothing.
    p.show();
    pumpPending();
    EXPECT_TRUE(IsWindowVisible(p.window));
    // The shortened path is there to fit its line.
    expectTextFits(p.titleLabel);
    expectTextFits(p.detailLabel);
    EXPECT_FALSE(testing_support::saveWindowPicture(p.window, L"progress_shown").empty());
    p.hide();
    p.hide();
    EXPECT_FALSE(IsWindowVisible(p.window));

    // The driver destroys the window on WM_APP+1; that posts WM_QUIT, which ends its loop.
    ASSERT_TRUE(DestroyWindow(p.window));
    MSG quit{};
    // Takes the quit out of the queue as well as proving it was posted; the WM_QUIT filter finds
    // it among other waiting messages.
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    p.hide();  // after the application started: nothing happens, nothing is reported
    p.advance(1);
    EXPECT_FALSE(IsWindow(p.window));
}

TEST_F(ProgressWindowTest, BodyThatCannotBeMadeStopsTheBuildAfterItsBox) {
    BoxWatcher watcher;
    // Declared outside the block, so the object outlives the forced failure and can be examined
    // once creation works again.
    std::unique_ptr<ProgressWindow> p;
    {
        CreationFailure failBody(4);  // window, band, heading, body
        p = std::make_unique<ProgressWindow>(L"Demo");
    }
    const BoxSeen box = watcher.result();
    EXPECT_TRUE(box.shown);
    EXPECT_EQ(box.caption, L"FAILED ");
    EXPECT_EQ(box.text, L"Failed Creating base Window");
    // What was made before the failing step stays, and the members for later controls are null.
    EXPECT_NE(p->window, nullptr);
    EXPECT_NE(p->titleLabel, nullptr);
    EXPECT_EQ(p->statusLabel, nullptr);
    EXPECT_EQ(p->detailLabel, nullptr);
    EXPECT_EQ(p->bar, nullptr);
    RECT r{};
    GetWindowRect(p->window, &r);
    EXPECT_EQ(r.left, 0) << "not centred";
    p->advance(1);  // no bar: nothing happens
    // There is no detail line to write to; the test passes here simply by getting through the
    // call.
    p->setInstallationPath(L"C:\\x", L"1");
    // No OwnedProgress here, so the test destroys the window and clears the quit itself.
    DestroyWindow(p->window);
    pumpPending();
}

}  // namespace
