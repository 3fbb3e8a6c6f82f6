// Answering dialogs from a helper thread: one awaited answer, or a guard that answers any.
#include "support/dialog_answer.h"

#include <set>

#include "support/process_windows.h"
#include "support/window_driver.h"

namespace testing_support {

namespace {

// The child of the dialog whose text is button, or null; texts receives every child's text.
HWND buttonOf(HWND dialog, const std::wstring& button, std::vector<std::wstring>* texts = nullptr) {
    HWND target = nullptr;
    for (HWND child : childWindows(dialog)) {
        const std::wstring text = windowText(child);
        if (texts) texts->push_back(text);
        if (text == button) target = child;
    }
    return target;
}

}  // namespace

std::future<std::vector<std::wstring>> answerDialog(DWORD threadId, const std::wstring& title,
                                                    const std::wstring& button, DWORD timeoutMs) {
    return std::async(std::launch::async, [=] {
        std::vector<std::wstring> texts;
        const HWND dialog = waitForWindow(threadId, title, timeoutMs);
        if (!dialog) return texts;
        HWND target = nullptr;
        // A task dialog may lay out its controls after it became visible.
        waitUntil([&] {
            texts.clear();
            target = buttonOf(dialog, button, &texts);
            return target != nullptr;
        });
        if (target) clickButton(target);
        return texts;
    });
}

DialogGuard::DialogGuard(std::wstring title, std::wstring button)
    : thread_([this, title = std::move(title), button = std::move(button)] {
          std::set<HWND> clicked;
          while (!stop_) {
              for (HWND window : processWindows(GetCurrentProcessId())) {
                  if (clicked.count(window) || windowText(window) != title) continue;
                  // Its buttons may come a moment after the dialog: looked for again next time.
                  if (HWND target = buttonOf(window, button)) {
                      clickButton(target);
                      clicked.insert(window);
                      ++answered_;
                  }
              }
              Sleep(20);
          }
      }) {}

DialogGuard::~DialogGuard() {
    stop_ = true;
    thread_.join();
}

}  // namespace testing_support
