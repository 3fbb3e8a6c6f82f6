#include "question_driver.h"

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
