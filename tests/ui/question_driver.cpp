#include "question_driver.h"

#include <gtest/gtest.h>

#include <atomic>

#include "core/unique_handles.h"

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

namespace {

// How many activation changes (WM_ACTIVATE, either way) the window's thread has handled.
std::atomic<unsigned> activationChanges{0};

LRESULT CALLBACK countActivationChanges(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && reinterpret_cast<const CWPSTRUCT*>(lParam)->message == WM_ACTIVATE) ++activationChanges;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

void expectKeysDoNothing(DWORD mainThread, HWND window, HWND focus, std::initializer_list<WPARAM> keys,
                         const std::function<void()>& meanwhile) {
    bool meanwhileRan = false;
    const tamrix::UniqueHook watch(SetWindowsHookExW(WH_CALLWNDPROC, countActivationChanges, nullptr, mainThread));
    ASSERT_TRUE(watch) << "the window's activation changes can be watched";
    for (WPARAM key : keys) {
        SCOPED_TRACE("virtual key " + std::to_string(key));
        HWND focusAfter = nullptr;
        // A window of another test program that comes up takes the activation, and with it this
        // thread's focus; when it goes, the activation comes back and the focus with it to the
        // window itself. Either change says nothing about the key, which is then pressed again;
        // a change of focus without one is the key's own doing (dialog navigation).
        bool activationChanged = true;
        for (int attempt = 0; attempt < 5 && activationChanged; ++attempt) {
            ASSERT_TRUE(giveFocus(focus)) << "the focus reached its control";
            const unsigned before = activationChanges;
            pressKey(focus, key);
            ASSERT_TRUE(waitForPostedMessages(mainThread));
            if (meanwhile && !meanwhileRan) {
                meanwhileRan = true;
                meanwhile();
            }
            focusAfter = focusOfThread(mainThread);
            activationChanged = activationChanges != before;
        }
        EXPECT_FALSE(activationChanged) << "the window kept its activation while a key was pressed";
        EXPECT_EQ(focusAfter, focus) << "the focus stays where it was";
        EXPECT_TRUE(IsWindow(window) && IsWindowVisible(window) && IsWindowEnabled(window)) << "the window stays open";
    }
}
