// The Yes/No task dialog, read back and answered by a person from a helper thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <thread>

#include "layout_check.h"
#include "support/screenshot.h"
#include "support/window_driver.h"
#include "ui/dpi_scale.h"
#include "ui/yes_no_question.h"
#include "ui_test_setup.h"

using namespace testing_support;

namespace {

// Opens the real Yes/No dialog and lets a second thread act as the user. askYesNo blocks the main
// thread until it is answered, so each helper is started before the call, waits for the dialog
// with this title, and ends by giving an answer. The main thread then joins it. One test covers
// the answers, the other the layout.
constexpr wchar_t title[] = L"Directory not found";
const std::wstring instruction =
    L"Runtime folder: C:\\Tamrix\\runtime did not exist. Do you want to create it?";

// The answer callback runs on the helper thread while the dialog is open and must end by closing
// it, or askYesNo does not return.
struct AnswerRow {
    const char* name;
    std::function<void(HWND dialog)> answer;
    int expected;
};

TEST(YesNoQuestion, ReturnsTheIdOfTheAnswer) {
    const AnswerRow rows[] = {
        {"second button", [](HWND d) { clickButton(GetDlgItem(d, IDNO)); }, IDNO},
        {"first button", [](HWND d) { clickButton(GetDlgItem(d, IDYES)); }, IDYES},
        {"Enter presses the default button", [](HWND d) { pressKey(GetDlgItem(d, IDYES), VK_RETURN); }, IDYES},
        {"Escape and Alt+F4 do not close it",
         [](HWND d) {
             pressKey(GetDlgItem(d, IDYES), VK_ESCAPE);
             pressKey(d, VK_ESCAPE);
             pressAltF4(d);
             PostMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0);
             // The key presses and the close command are handled by the dialog's own thread;
             // without this wait the visibility check could pass before they had any effect.
             EXPECT_TRUE(waitForPostedMessages(GetWindowThreadProcessId(d, nullptr)));
             EXPECT_TRUE(IsWindowVisible(d)) << "still open";
             clickButton(GetDlgItem(d, IDNO));
         },
         IDNO},
    };
    for (const AnswerRow& row : rows) {
        // Taken here because inside the lambda the call would give the helper's own id.
        const DWORD mainThread = GetCurrentThreadId();
        std::wstring seenTitle;
        bool hasYes = false;
        bool hasNo = false;
        std::thread person([&] {
            HWND dialog = waitForWindow(mainThread, title);
            ASSERT_NE(dialog, nullptr);
            seenTitle = windowText(dialog);
            hasYes = windowText(GetDlgItem(dialog, IDYES)) == L"Yes";
            hasNo = windowText(GetDlgItem(dialog, IDNO)) == L"No";
            EXPECT_EQ(GetDlgItem(dialog, IDCANCEL), nullptr) << "no cancel button";
            row.answer(dialog);
        });
        const int answer = askYesNo(GetModuleHandleW(nullptr), title, instruction, L"Yes", L"No");
        // The join comes before the checks because the helper writes seenTitle, hasYes and hasNo.
        person.join();
        EXPECT_EQ(answer, row.expected) << row.name;
        EXPECT_EQ(seenTitle, title) << row.name;
        EXPECT_TRUE(hasYes && hasNo) << row.name;
    }
}

// Rectangles that only touch do not overlap: 0 to 10 and 10 to 20 share no area.
bool overlap(const RECT& a, const RECT& b) {
    RECT common{};
    return IntersectRect(&common, &a, &b) != FALSE;
}

// The platform lays the dialog out; at every dpi its answers and its instruction must stand
// inside it, apart from each other, and whole.
TEST(YesNoQuestion, ShowsTheInstructionAndBothAnswersWholeAndApart) {
    // The launcher's first window has made the process dpi-aware before any question comes.
    ASSERT_EQ(dpiScale(96), expectedScreenDpi()) << "the screen's dpi";
    const DWORD mainThread = GetCurrentThreadId();
    std::thread person([&] {
        HWND dialog = waitForWindow(mainThread, title);
        ASSERT_NE(dialog, nullptr);
        HWND yes = GetDlgItem(dialog, IDYES);
        HWND no = GetDlgItem(dialog, IDNO);
        EXPECT_EQ(windowText(yes), L"Yes");
        EXPECT_EQ(windowText(no), L"No");
        // The button type fills only the low bits of the style, so the other bits are masked off
        // before comparing.
        EXPECT_EQ(GetWindowLongW(yes, GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON) << "Yes is the default";
        RECT client{};
        GetClientRect(dialog, &client);
        std::vector<HWND> shown;
        bool instructionShown = false;
        for (HWND child : childWindows(dialog)) {
            if (!IsWindowVisible(child)) continue;
            const std::wstring text = windowText(child);
            SCOPED_TRACE(std::string(text.begin(), text.end()));
            if (text == instruction) instructionShown = true;
            const RECT r = rectInParent(child);
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
                << "inside the dialog";
            // Each child is compared only with the visible ones before it, so each pair is checked
            // once.
            for (HWND other : shown) EXPECT_FALSE(overlap(r, rectInParent(other))) << "apart from the others";
            expectTextFits(child);
            shown.push_back(child);
        }
        EXPECT_TRUE(instructionShown);
        EXPECT_FALSE(saveWindowPicture(dialog, L"yes_no_dialog").empty());
        // Pressed last, since it closes the dialog that the checks and the picture need.
        clickButton(no);
    });
    EXPECT_EQ(askYesNo(GetModuleHandleW(nullptr), title, instruction, L"Yes", L"No"), IDNO);
    person.join();
}

}  // namespace
