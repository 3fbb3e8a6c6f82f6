#include "question_driver.h"

#include <gtest/gtest.h>

#include "support/window_driver.h"
#include "ui/control_ids.h"
#include "ui/window_class.h"

using namespace testing_support;

void endQuestionLoop(HWND window) {
    PostMessageW(window, WM_COMMAND, controlid::agreeButtonId, 0);
}

QuestionDriver::QuestionDriver(std::function<void(DWORD)> steps) {
    const DWORD mainThread = GetCurrentThreadId();
    thread_ = std::thread([steps = std::move(steps), mainThread] {
        steps(mainThread);
        // Whatever happened above, no question may stay open and block the test.
        for (HWND window : threadWindows(mainThread))
            if (windowClass(window) == windowClassName && IsWindowVisible(window)) endQuestionLoop(window);
    });
}

QuestionDriver::~QuestionDriver() {
    if (thread_.joinable()) thread_.join();
}

void expectKeysDoNothing(DWORD mainThread, HWND window, HWND focus, std::initializer_list<WPARAM> keys) {
    for (WPARAM key : keys) {
        SCOPED_TRACE("virtual key " + std::to_string(key));
        HWND focusAfter = nullptr;
        // A window of another test program that comes up takes the activation, and with it this
        // thread's focus, which is then nowhere: that says nothing about the key, so it is
        // pressed again. Dialog navigation moves the focus to another control instead.
        for (int attempt = 0; attempt < 5 && focusAfter == nullptr; ++attempt) {
            ASSERT_TRUE(giveFocus(focus)) << "the focus reached its control";
            pressKey(focus, key);
            ASSERT_TRUE(waitForPostedMessages(mainThread));
            focusAfter = focusOfThread(mainThread);
        }
        EXPECT_EQ(focusAfter, focus) << "the focus stays where it was";
        EXPECT_TRUE(IsWindow(window) && IsWindowVisible(window) && IsWindowEnabled(window)) << "the window stays open";
    }
}
