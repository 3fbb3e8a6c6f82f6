// The Yes/No task dialog, answered by a person from a helper thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <thread>

#include "support/screenshot.h"
#include "support/window_driver.h"
#include "ui/yes_no_question.h"

using namespace testing_support;

namespace {

constexpr wchar_t title[] = L"Directory not found";
const std::wstring instruction =
    L"Runtime folder: C:\\Tamrix\\runtime did not exist. Do you want to create it?";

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
             Sleep(500);
             EXPECT_TRUE(IsWindowVisible(d)) << "still open";
             clickButton(GetDlgItem(d, IDNO));
         },
         IDNO},
    };
    bool pictureSaved = false;
    for (const AnswerRow& row : rows) {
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
            if (!pictureSaved) pictureSaved = !saveWindowPicture(dialog, L"yes_no_dialog").empty();
            row.answer(dialog);
        });
        const int answer = askYesNo(GetModuleHandleW(nullptr), title, instruction, L"Yes", L"No");
        person.join();
        EXPECT_EQ(answer, row.expected) << row.name;
        EXPECT_EQ(seenTitle, title) << row.name;
        EXPECT_TRUE(hasYes && hasNo) << row.name;
    }
    EXPECT_TRUE(pictureSaved);
}

}  // namespace
