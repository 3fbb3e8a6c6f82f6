// The licence window on its live window: layout, texts, radio buttons, Agree, failure boxes.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "box_watcher.h"
#include "layout_check.h"
#include "question_driver.h"
#include "support/creation_failure.h"
#include "support/file_io.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/window_driver.h"
#include "ui/control_ids.h"
#include "ui/license_agreement.h"
#include "ui/window_class.h"
#include "ui_test_setup.h"

using namespace testing_support;

namespace {

// Each test runs licenseAgreement.show on the test thread, where it blocks until the question
// ends, while a QuestionDriver helper thread finds the window by its title, reads or clicks its
// controls and then ends the loop. Results travel back through locals captured by reference; they
// are complete once the driver's destructor has joined the helper. The licence text comes from a
// file the test writes into its own temporary folder. All tests share the one global
// licenseAgreement object, so its enabled flag is set again before each.
constexpr wchar_t title[] = L"License Agreement";
constexpr wchar_t acceptText[] =
    L"I accept the terms of the license agreement and understand and acknowledge that with this acceptance all "
    L"other terms are rejected";
constexpr wchar_t declineText[] = L"I do not accept the terms of the license agreement";

// Works from the helper thread too: SendMessageW waits until the window's own thread has answered,
// which it can do while show runs its loop.
bool isChecked(HWND button) {
    return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

class LicenseAgreementTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureWindowClass(); }
    // DisabledShowsNothing turns this flag off in the global object; without the reset, a test run
    // after it would wait for a window that does not come.
    void SetUp() override { licenseAgreement.enabled = true; }

    // Shows the licence file while steps run; returns show's result once Agree (or the driver)
    // ends it.
    bool showWith(const std::wstring& file, std::function<void(HWND window)> steps) {
        // The driver has to exist before show is called, because show keeps this thread until the
        // window is gone. The helper uses steps by reference, which holds because the driver is
        // joined before showWith returns.
        QuestionDriver driver([&](DWORD mainThread) {
            HWND window = waitForWindow(mainThread, title);
            // A failed ASSERT leaves only this lambda, not the test. The steps are then skipped,
            // and the driver still ends any visible question window.
            ASSERT_NE(window, nullptr);
            steps(window);
        });
        return licenseAgreement.show(GetModuleHandleW(nullptr), file);
    }

    // Selects the accept radio button; true once "Agree" is enabled.
    static bool selectAccept(HWND window) {
        clickButton(GetDlgItem(window, controlid::acceptRadioId));
        return waitUntil([&] { return IsWindowEnabled(GetDlgItem(window, controlid::agreeButtonId)) != FALSE; });
    }

    TempDir dir;
};

TEST_F(LicenseAgreementTest, IsBuiltAsItsTableSays) {
    std::string licence;
    for (int i = 1; i <= 60; ++i)
        licence += "Clause " + std::to_string(i) + ". The runtime is provided as it is, without warranty of any kind.\n";
    writeBytes(dir / L"licence.txt", licence);
    showWith(dir / L"licence.txt", [&](HWND window) {
        const DWORD child = WS_CHILD | WS_VISIBLE;
        expectWindowLayout(window, {title, WS_CAPTION | WS_SYSMENU, 800, 640},
                           {
                               {L"static", child | WS_TABSTOP | SS_LEFT, 0, 0, 800, 640, 0, FontKind::none, L""},
                               {L"edit", child | WS_VSCROLL | ES_READONLY | ES_AUTOVSCROLL | ES_MULTILINE, 10, 10, 760,
                                500, 105, FontKind::text, windowText(GetDlgItem(window, controlid::onWhiteId))},
                               {L"button", child | WS_GROUP | BS_AUTORADIOBUTTON, 15, 510, 785, 40, 107, FontKind::text,
                                acceptText},
                               {L"button", child | BS_AUTORADIOBUTTON, 15, 540, 360, 40, 108, FontKind::text,
                                declineText},
                               {L"button", child | WS_TABSTOP | BS_PUSHBUTTON, 680, 570, 90, 25, 102, FontKind::text,
                                L"Exit"},
                               {L"button", child | WS_TABSTOP | BS_PUSHBUTTON, 580, 570, 90, 25, 109, FontKind::text,
                                L"Agree"},
                           });
        EXPECT_TRUE(isChecked(GetDlgItem(window, controlid::declineRadioId)));
        EXPECT_FALSE(isChecked(GetDlgItem(window, controlid::acceptRadioId)));
        EXPECT_FALSE(IsWindowEnabled(licenseAgreement.agreeButton));
        EXPECT_FALSE(saveWindowPicture(window, L"licence_window").empty());
        endQuestionLoop(window);
    });
}

// One licence file as raw bytes and the wide text the edit field should then hold; name labels the
// row in a failure message.
struct TextRow {
    const char* name;
    std::string bytes;
    std::wstring shown;
};

TEST_F(LicenseAgreementTest, ShowsTheTextWithEveryLineEndedByCrLf) {
    const TextRow rows[] = {
        {"LF", "Terms\nof use\n", L"Terms\r\nof use\r\n"},
        {"CR LF", "Terms\r\nof use\r\n", L"Terms\r\nof use\r\n"},
        {"last line without LF", "Terms\nof use", L"Terms\r\nof use\r\n"},
        {"byte-order mark", "\xEF\xBB\xBFTerms\n", L"\xFEFFTerms\r\n"},
        {"empty", "", L""},
    };
    for (const TextRow& row : rows) {
        writeBytes(dir / L"licence.txt", row.bytes);
        std::wstring shown;
        showWith(dir / L"licence.txt", [&](HWND window) {
            shown = windowText(GetDlgItem(window, controlid::onWhiteId));
            endQuestionLoop(window);
        });
        EXPECT_EQ(shown, row.shown) << row.name;
    }
    std::wstring missing = L"x";
    showWith(dir / L"no such file.txt", [&](HWND window) {
        missing = windowText(GetDlgItem(window, controlid::onWhiteId));
        endQuestionLoop(window);
    });
    EXPECT_EQ(missing, L"") << "a missing file gives an empty text area";
}

TEST_F(LicenseAgreementTest, AgreeFollowsTheRadioButtonsAndReturns) {
    writeBytes(dir / L"licence.txt", "Terms\n");
    std::vector<bool> agreeEnabled;
    bool closed = false;
    const bool recorded = showWith(dir / L"licence.txt", [&](HWND window) {
        HWND accept = GetDlgItem(window, controlid::acceptRadioId);
        HWND decline = GetDlgItem(window, controlid::declineRadioId);
        HWND agree = GetDlgItem(window, controlid::agreeButtonId);
        // Clicks, lets the window's thread work off its messages, and only then records whether
        // Agree is enabled; read sooner, the old state could be recorded.
        const auto select = [&](HWND radio) {
            clickButton(radio);
            EXPECT_TRUE(waitForPostedMessages(GetWindowThreadProcessId(window, nullptr)));
            agreeEnabled.push_back(IsWindowEnabled(agree) != FALSE);
        };
        select(accept);
        EXPECT_FALSE(isChecked(decline)) << "one group: selecting accept clears decline";
        select(decline);
        // Accept is selected again because Agree has to be enabled for the click below.
        select(accept);
        clickButton(agree);
        // The window is destroyed on the other thread, so its end is awaited, not checked once. No
        // endQuestionLoop here: the real button has to end the loop.
        closed = waitUntil([&] { return !IsWindow(window); });
    });
    EXPECT_EQ(agreeEnabled, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(closed) << "Agree destroys the window and show returns";
    EXPECT_TRUE(recorded);
}

TEST_F(LicenseAgreementTest, EnterEscapeAndTabDoNothing) {
    writeBytes(dir / L"licence.txt", "Terms\n");
    bool agreeStillEnabled = false;
    bool acceptStillChecked = false;
    showWith(dir / L"licence.txt", [&](HWND window) {
        HWND accept = GetDlgItem(window, controlid::acceptRadioId);
        HWND agree = GetDlgItem(window, controlid::agreeButtonId);
        ASSERT_TRUE(selectAccept(window));
        // Dialog navigation would move the focus on with Tab, and Enter on "Agree" would press it.
        const DWORD mainThread = GetWindowThreadProcessId(window, nullptr);
        for (HWND focus : {window, accept, agree}) {
            SCOPED_TRACE(focus == window ? "the window" : focus == accept ? "the accept button" : "Agree");
            expectKeysDoNothing(mainThread, window, focus, {VK_TAB, VK_RETURN, VK_ESCAPE});
        }
        agreeStillEnabled = IsWindowEnabled(agree) != FALSE;
        acceptStillChecked = isChecked(accept);
        endQuestionLoop(window);
    });
    EXPECT_TRUE(agreeStillEnabled);
    EXPECT_TRUE(acceptStillChecked);
}

// Another program's window that comes up and goes while a key is handled takes the activation
// and gives it back, and the focus with it to the window itself: the key must then be judged
// again, not counted as having moved the focus.
TEST_F(LicenseAgreementTest, KeysAreJudgedAgainWhenAnotherWindowTakesTheActivationMeanwhile) {
    writeBytes(dir / L"licence.txt", "Terms\n");
    showWith(dir / L"licence.txt", [&](HWND window) {
        HWND agree = GetDlgItem(window, controlid::agreeButtonId);
        ASSERT_TRUE(selectAccept(window));
        const DWORD mainThread = GetWindowThreadProcessId(window, nullptr);
        const auto anotherWindowComesAndGoes = [&] {
            std::thread([] {
                HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                             200, 100, nullptr, nullptr, nullptr, nullptr);
                ASSERT_NE(other, nullptr);
                DestroyWindow(other);
            }).join();
            // The activation changes reach the window's thread through its queue: once what was
            // posted before now is handled, the key is judged after them. Where the activation
            // goes next (back to the window, or to a window of another test program) is the
            // system's choice; either way the key must be judged again.
            ASSERT_TRUE(waitForPostedMessages(mainThread));
        };
        expectKeysDoNothing(mainThread, window, agree, {VK_RETURN}, anotherWindowComesAndGoes);
        endQuestionLoop(window);
    });
}

TEST_F(LicenseAgreementTest, DisabledShowsNothing) {
    licenseAgreement.enabled = false;
    // Compares the number of this thread's windows before and after, so a hidden leftover counts
    // too. There is no driver, since show should return without a question to end.
    const std::size_t before = threadWindows(GetCurrentThreadId()).size();
    EXPECT_TRUE(licenseAgreement.show(GetModuleHandleW(nullptr), dir / L"licence.txt")) << "recorded at once";
    EXPECT_EQ(threadWindows(GetCurrentThreadId()).size(), before);
}

// nth is the window creation that is made to fail, counted from 1. buildStops tells whether show
// gives up after its box and returns false, or carries on without that control.
struct FailureRow {
    int nth;
    const wchar_t* text;
    const wchar_t* caption;
    bool buildStops;
};

TEST_F(LicenseAgreementTest, EachControlThatCannotBeMadeShowsItsBox) {
    writeBytes(dir / L"licence.txt", "Terms\n");
    const FailureRow rows[] = {
        {1, L"Failed Create background Window", L"FAILED ", true},  // the window: its background fails then
        {2, L"Failed Create background Window", L"FAILED ", true},
        {3, L"Failed Create textarea Window", L"FAILED ", true},
        {6, L"Failed Creating button", L"...", false},  // Exit
        {7, L"Failed Creating button", L"...", false},  // Agree
    };
    for (const FailureRow& row : rows) {
        SCOPED_TRACE("creation " + std::to_string(row.nth));
        bool stillOpenAfterRadios = false;
        // Started before show, because the failure box comes up on this thread in the middle of
        // show.
        BoxWatcher watcher;
        QuestionDriver driver([&](DWORD mainThread) {
            // When the build stops, no question window appears, and waiting for one would only
            // fail the row.
            if (row.buildStops) return;
            HWND window = waitForWindow(mainThread, title);
            ASSERT_NE(window, nullptr);
            // Without an Agree button the radio buttons act on nothing.
            clickButton(GetDlgItem(window, controlid::acceptRadioId));
            clickButton(GetDlgItem(window, controlid::declineRadioId));
            EXPECT_TRUE(waitForPostedMessages(mainThread));
            stillOpenAfterRadios = IsWindowVisible(window) != FALSE;
            endQuestionLoop(window);
        });
        bool recorded = false;
        {
            // The inner block confines the failure to show, so the checks and the next row create
            // windows normally.
            CreationFailure failure(row.nth);
            recorded = licenseAgreement.show(GetModuleHandleW(nullptr), dir / L"licence.txt");
        }
        // Rows 1 to 3 expect false. Rows 6 and 7 expect true, because the helper ends their loop
        // with the Agree command, even where the button does not exist.
        EXPECT_EQ(recorded, !row.buildStops) << "a licence that was not shown is not to be recorded";
        const BoxSeen box = watcher.result();
        EXPECT_TRUE(box.shown);
        EXPECT_EQ(box.text, row.text);
        EXPECT_EQ(box.caption, row.caption);
        if (!row.buildStops) {
            EXPECT_TRUE(stillOpenAfterRadios);
        }
        // Row 6 did make an Agree button in this same global object, so null also shows that its
        // old handle is not kept.
        if (row.nth == 7) {
            EXPECT_EQ(licenseAgreement.agreeButton, nullptr);
        }
        // Nothing of the build stays behind: no window, hidden or not, and no quit that would
        // end the thread's next loop at once.
        MSG message;
        // PM_REMOVE also takes a leftover quit out of the queue, so that one failing row does not
        // spoil the next.
        EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "a quit is left";
        for (HWND window : threadWindows(GetCurrentThreadId())) {
            // The thread may own windows of other classes; only those of the launcher's class
            // count as left behind.
            if (windowClass(window) != windowClassName) continue;
            ADD_FAILURE() << "a window is left: " << testing::PrintToString(windowText(window));
            // Reported first, then destroyed, so that the next row's search by title cannot find
            // this old window.
            DestroyWindow(window);
        }
        // Throws the remaining messages away without dispatching them, so each row starts with an
        // empty queue.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
}

}  // namespace
