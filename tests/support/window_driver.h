// Driving a program's real windows from a helper thread: finding them, reading them back,
// pressing their buttons and keys as a person would.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// Polls until the condition holds; false at the time-out.
bool waitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 10000);

// The top-level windows of one thread, in z-order.
std::vector<HWND> threadWindows(DWORD threadId);
// A visible top-level window of the thread with this title, waited for; null at the time-out.
HWND waitForWindow(DWORD threadId, const std::wstring& title, DWORD timeoutMs = 10000);
// A visible, enabled top-level window of the thread that is none of the given ones.
HWND waitForOtherWindow(DWORD threadId, const std::vector<HWND>& known, DWORD timeoutMs = 10000);

// The direct children of a window in creation order.
std::vector<HWND> childWindows(HWND parent);
// A descendant of the class (compared without case), depth first; null when there is none.
HWND findDescendant(HWND parent, const std::wstring& className);

std::wstring windowText(HWND window);
std::wstring windowClass(HWND window);
// The window's rectangle in the client coordinates of its parent (screen for top-level ones).
RECT rectInParent(HWND window);

// The text of a message box (its static with id 0xFFFF).
std::wstring messageBoxText(HWND box);

// Posted, so that a button which opens a modal window does not block the caller.
void clickButton(HWND button);
void pressKey(HWND target, WPARAM virtualKey);
// Alt+F4 as the keyboard delivers it: a system key press.
void pressAltF4(HWND target);
// The control that has the keyboard focus in the thread, or null.
HWND focusOfThread(DWORD threadId);
// Gives the keyboard focus to a window of another thread of this process, as a click would
// without pressing anything; true once that thread's focus is there.
bool giveFocus(HWND window);
// Waits until a thread of this process has taken from its queue, and dispatched, every message
// posted to it before the call.
bool waitForPostedMessages(DWORD threadId, DWORD timeoutMs = 10000);

// Watches a process from a helper thread for a visible top-level window with this title, which
// must not come. Such a window would wait for a person until the test's time-out; when it comes,
// the process is ended at once with exitCode.
class ForbiddenWindow {
public:
    static constexpr unsigned long exitCode = 98;
    ForbiddenWindow(DWORD processId, std::wstring title);
    ~ForbiddenWindow();
    ForbiddenWindow(const ForbiddenWindow&) = delete;
    ForbiddenWindow& operator=(const ForbiddenWindow&) = delete;
    bool seen() const { return seen_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> seen_{false};
    std::thread thread_;
};

}  // namespace testing_support
